/*
 * Maps a course to and from JSON and hashes courses and lesson rows. Both fromJson overloads end
 * in one template, so a parsed object and a streamed one yield the same fields under the same
 * rules; toJson repeats the keys and must follow any change made there.
 */
#include "records/Student.h"

namespace Models {

size_t qHash(const ClientCourse &c, size_t seed)
{
    return Records::hashFields(seed, c.id, c.title, c.progress, c.streamId, c.lastLessonId, c.lessonsCount,
                      c.completedLessons);
}

QJsonObject ClientCourse::toJson(Records::DateForm dates) const
{
    Records::JsonWriter w(dates);
    w.put("id", id);
    w.put("title", title);
    w.put("progress", progress);
    w.put("streamId", streamId);
    w.put("lastLessonId", lastLessonId);
    w.put("lessonsCount", lessonsCount);
    w.put("completedLessons", completedLessons);
    return w.result();
}

namespace {
// The one mapping of the record, over either form of the object.
template<typename Reader>
ClientCourse readClientCourse(const Reader &r)
{
    // Reader may be any type with string, optString, number and integer taking a key; a reader
    // lacking one fails to compile.
    ClientCourse c;
    c.id = r.string("id");
    c.title = r.string("title");
    c.progress = r.number("progress");
    c.streamId = r.optString("streamId");
    c.lastLessonId = r.optString("lastLessonId");
    c.lessonsCount = r.integer("lessonsCount");
    c.completedLessons = r.integer("completedLessons");
    return c;
}
} // namespace

ClientCourse ClientCourse::fromJson(const QJsonObject &o, Records::DateForm dates)
{
    return readClientCourse(Records::JsonReader(o, dates));
}

ClientCourse ClientCourse::fromJson(const Records::StreamReader &object)
{
    // Takes no date form, as no member of a course is a date.
    return readClientCourse(object);
}

size_t qHash(const ClientLesson &l, size_t seed)
{
    return Records::hashFields(seed, l.id, l.title, l.hasVideo, l.position);
}

} // namespace Models
