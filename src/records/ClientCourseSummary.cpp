/*
 * Maps a client's course enrolment to and from JSON and derives its progress from the lesson
 * counts. The counts are required but read independently, with no check of one against another, so
 * viewed may exceed total. The progress and id() are computed on demand and are not written out.
 */
#include "records/ClientCourseSummary.h"

using Records::DateForm;
using Records::JsonReader;
using Records::JsonWriter;

namespace Models {

double ClientCourseSummary::progressFraction() const
{
    // Keeps zero away from the division and also turns a negative total into 0.
    if (lessonsTotal < 1)
        return 0;
    // The casts come before the division, as integers would drop the fraction: 3 of 4 gives 0.75,
    // and 5 of 4 gives 1.25. lessonsDone plays no part.
    return static_cast<double>(lessonsViewed) / static_cast<double>(lessonsTotal);
}

ClientCourseSummary ClientCourseSummary::fromJson(const QJsonObject &json, DateForm dates)
{
    const JsonReader r(json, dates);
    ClientCourseSummary s;
    s.enrollmentId = r.string("enrollmentId");
    s.courseId = r.string("courseId");
    s.courseTitle = r.optString("courseTitle");
    s.streamName = r.optString("streamName");
    s.status = r.string("status");
    s.startedAt = r.optDate("startedAt");
    s.lessonsTotal = r.integer("lessonsTotal");
    s.lessonsViewed = r.integer("lessonsViewed");
    s.lessonsDone = r.integer("lessonsDone");
    return s;
}

QJsonObject ClientCourseSummary::toJson(DateForm dates) const
{
    JsonWriter w(dates);
    w.put("enrollmentId", enrollmentId);
    w.put("courseId", courseId);
    w.put("courseTitle", courseTitle);
    w.put("streamName", streamName);
    w.put("status", status);
    w.put("startedAt", startedAt);
    w.put("lessonsTotal", lessonsTotal);
    w.put("lessonsViewed", lessonsViewed);
    w.put("lessonsDone", lessonsDone);
    return w.result();
}

size_t qHash(const ClientCourseSummary &s, size_t seed)
{
    // Must list the fields operator== compares.
    return Records::hashFields(seed, s.enrollmentId, s.courseId, s.courseTitle, s.streamName, s.status,
                               s.startedAt, s.lessonsTotal, s.lessonsViewed, s.lessonsDone);
}

} // namespace Models
