/*
 * Turns learning rows into JSON and back, and hashes them. Writer and reader meet only through the
 * key strings, so a renamed key must change in toJson and fromJson together, and both directions
 * should be given the same DateForm.
 */
#include "records/Learning.h"

namespace Models {

// Covers every field the defaulted operator== compares; a field added to the struct belongs here
// too.
size_t qHash(const CourseItem &c, size_t seed)
{
    return Records::hashFields(seed, c.id, c.title, c.theme, c.status, c.studentsCount, c.lessonsCount, c.salesSum,
                      c.archived);
}

size_t qHash(const LearningStudent &s, size_t seed)
{
    return Records::hashFields(seed, s.id, s.name, s.email, s.phone, s.coursesCount, s.started, s.courses,
                      s.firstStartedAt, s.lastStartedAt);
}

QJsonObject LearningStudent::toJson(Records::DateForm dates) const
{
    Records::JsonWriter w(dates);
    w.put("id", id);
    w.put("name", name);
    w.put("email", email);
    w.put("phone", phone);
    w.put("coursesCount", coursesCount);
    w.put("started", started);
    w.put("courses", courses);
    w.put("firstStartedAt", firstStartedAt);
    w.put("lastStartedAt", lastStartedAt);
    return w.result();
}

// The optional readers keep an absent email or date apart from an empty one, which toJson relies
// on to leave the key out.
LearningStudent LearningStudent::fromJson(const QJsonObject &o, Records::DateForm dates)
{
    const Records::JsonReader r(o, dates);
    LearningStudent s;
    s.id = r.string("id");
    s.name = r.string("name");
    s.email = r.optString("email");
    s.phone = r.optString("phone");
    // Taken as stored, not counted from the courses list, so the two can differ.
    s.coursesCount = r.integer("coursesCount");
    s.started = r.boolean("started");
    s.courses = r.strings("courses");
    s.firstStartedAt = r.optDate("firstStartedAt");
    s.lastStartedAt = r.optDate("lastStartedAt");
    return s;
}

} // namespace Models
