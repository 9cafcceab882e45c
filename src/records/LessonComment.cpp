/*
 * Converts lesson comments, their replies and marathon streams to and from JSON, hashes them, and
 * gives a stream's status its display label. Each fromJson fills a fresh record through one
 * JsonReader, and the matching toJson writes the same keys through a JsonWriter, so the two lists
 * of keys must stay in step. A comment carries its replies inside its own JSON, under one key.
 */
#include "records/LessonComment.h"

using Records::DateForm;
using Records::JsonReader;
using Records::JsonWriter;

namespace Models {

// The id, text and admin flag are read as required members, while author and date may be absent. A
// reply without a date therefore stays distinguishable from one with a date, and code that sorts
// by createdAt has to handle the empty case.
AdminLessonCommentReply AdminLessonCommentReply::fromJson(const QJsonObject &json, DateForm dates)
{
    const JsonReader r(json, dates);
    AdminLessonCommentReply reply;
    reply.id = r.string("id");
    reply.body = r.string("body");
    reply.authorName = r.optString("authorName");
    reply.createdAt = r.optDate("createdAt");
    reply.isAdmin = r.boolean("isAdmin");
    return reply;
}

QJsonObject AdminLessonCommentReply::toJson(DateForm dates) const
{
    JsonWriter w(dates);
    w.put("id", id);
    w.put("body", body);
    w.put("authorName", authorName);
    w.put("createdAt", createdAt);
    w.put("isAdmin", isAdmin);
    return w.result();
}

AdminLessonComment AdminLessonComment::fromJson(const QJsonObject &json, DateForm dates)
{
    const JsonReader r(json, dates);
    AdminLessonComment c;
    c.id = r.string("id");
    c.threadId = r.optString("threadId");
    c.body = r.string("body");
    c.authorName = r.optString("authorName");
    c.authorId = r.optString("authorId");
    c.authorPhone = r.optString("authorPhone");
    c.authorEmail = r.optString("authorEmail");
    c.lessonTitle = r.optString("lessonTitle");
    // Optional so that an absent position is not mistaken for position 0.
    c.lessonPosition = r.optInteger("lessonPosition");
    c.courseTitle = r.optString("courseTitle");
    c.createdAt = r.optDate("createdAt");
    c.hasReply = r.boolean("hasReply");
    // Nested records are read by type, so the keys of a reply are defined by
    // AdminLessonCommentReply alone.
    c.replies = r.records<AdminLessonCommentReply>("replies");
    return c;
}

QJsonObject AdminLessonComment::toJson(DateForm dates) const
{
    JsonWriter w(dates);
    w.put("id", id);
    w.put("threadId", threadId);
    w.put("body", body);
    w.put("authorName", authorName);
    w.put("authorId", authorId);
    w.put("authorPhone", authorPhone);
    w.put("authorEmail", authorEmail);
    w.put("lessonTitle", lessonTitle);
    w.put("lessonPosition", lessonPosition);
    w.put("courseTitle", courseTitle);
    w.put("createdAt", createdAt);
    w.put("hasReply", hasReply);
    w.putRecords("replies", replies);
    return w.result();
}

// The comparisons are case-sensitive: "draft" gives the Russian label, but "Draft" matches nothing
// and comes back as "Draft".
QString AdminMarathonStream::statusLabel() const
{
    if (status == QLatin1String("active"))
        return QStringLiteral("Идёт");
    if (status == QLatin1String("draft"))
        return QStringLiteral("Черновик");
    if (status == QLatin1String("completed"))
        return QStringLiteral("Завершён");
    if (status == QLatin1String("archived"))
        return QStringLiteral("В архиве");
    // A status this list does not know still shows its raw text, and an empty one gives an empty
    // label.
    return status;
}

AdminMarathonStream AdminMarathonStream::fromJson(const QJsonObject &json, DateForm dates)
{
    const JsonReader r(json, dates);
    AdminMarathonStream s;
    s.id = r.string("id");
    s.name = r.string("name");
    s.code = r.string("code");
    s.description = r.optString("description");
    s.status = r.string("status");
    s.enrollmentClosed = r.boolean("enrollmentClosed");
    s.enrollmentOpenDate = r.optDate("enrollmentOpenDate");
    s.startDate = r.optDate("startDate");
    s.endDate = r.optDate("endDate");
    s.accessCloseDate = r.optDate("accessCloseDate");
    s.participantCount = r.integer("participantCount");
    // Both day counts are read as given, not worked out from startDate and endDate. They do not
    // move as time passes, and changing a date on the record leaves them as they were.
    s.daysToStart = r.optInteger("daysToStart");
    s.daysToEnd = r.optInteger("daysToEnd");
    return s;
}

// Writes the raw status, not statusLabel(), because the label could not be matched again after
// reading.
QJsonObject AdminMarathonStream::toJson(DateForm dates) const
{
    JsonWriter w(dates);
    w.put("id", id);
    w.put("name", name);
    w.put("code", code);
    w.put("description", description);
    w.put("status", status);
    w.put("enrollmentClosed", enrollmentClosed);
    w.put("enrollmentOpenDate", enrollmentOpenDate);
    w.put("startDate", startDate);
    w.put("endDate", endDate);
    w.put("accessCloseDate", accessCloseDate);
    w.put("participantCount", participantCount);
    w.put("daysToStart", daysToStart);
    w.put("daysToEnd", daysToEnd);
    return w.result();
}

size_t qHash(const AdminLessonCommentReply &r, size_t seed)
{
    return Records::hashFields(seed, r.id, r.body, r.authorName, r.createdAt, r.isAdmin);
}

// The replies count towards the hash as they do towards equality, so editing one reply changes the
// comment's identity as a hash key. Do not alter a comment in place while it serves as one.
size_t qHash(const AdminLessonComment &c, size_t seed)
{
    return Records::hashFields(seed, c.id, c.threadId, c.body, c.authorName, c.authorId, c.authorPhone,
                               c.authorEmail, c.lessonTitle, c.lessonPosition, c.courseTitle, c.createdAt,
                               c.hasReply, c.replies);
}

// Includes the stored day counts, so the same stream loaded on two days can compare unequal and
// hash differently.
size_t qHash(const AdminMarathonStream &s, size_t seed)
{
    return Records::hashFields(seed, s.id, s.name, s.code, s.description, s.status, s.enrollmentClosed,
                               s.enrollmentOpenDate, s.startDate, s.endDate, s.accessCloseDate,
                               s.participantCount, s.daysToStart, s.daysToEnd);
}

} // namespace Models
