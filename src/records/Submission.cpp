/*
 * Reads submissions and their attached files from JSON, writes them back and hashes them. A
 * submission carries its attachments as nested records, so its own mapping leans on the
 * attachment's. The date form given to either direction must be the same for a round trip, since
 * submittedAt is written and read in it.
 */
#include "records/Submission.h"

using Records::DateForm;
using Records::JsonReader;
using Records::JsonWriter;

namespace Models {

bool AdminSubmissionAttachment::isImage() const
{
    // The optional is tested first, so a file without a mimetype is not an image and is never
    // dereferenced. "image/png" passes; "IMAGE/PNG" and "application/pdf" do not.
    return mimetype && mimetype->startsWith(QLatin1String("image/"), Qt::CaseSensitive);
}

AdminSubmissionAttachment AdminSubmissionAttachment::fromJson(const QJsonObject &json, DateForm dates)
{
    const JsonReader r(json, dates);
    AdminSubmissionAttachment a;
    a.url = r.string("url");
    a.filename = r.optString("filename");
    a.mimetype = r.optString("mimetype");
    return a;
}

QJsonObject AdminSubmissionAttachment::toJson(DateForm dates) const
{
    JsonWriter w(dates);
    w.put("url", url);
    w.put("filename", filename);
    w.put("mimetype", mimetype);
    return w.result();
}

AdminSubmission AdminSubmission::fromJson(const QJsonObject &json, DateForm dates)
{
    const JsonReader r(json, dates);
    AdminSubmission s;
    // Of the single texts only id and status are required; the titles, the student's name and the
    // answer may be absent.
    s.id = r.string("id");
    s.assignmentTitle = r.optString("assignmentTitle");
    s.assignmentDescription = r.optString("assignmentDescription");
    s.studentName = r.optString("studentName");
    s.lessonTitle = r.optString("lessonTitle");
    s.courseTitle = r.optString("courseTitle");
    s.textAnswer = r.optString("textAnswer");
    s.attachments = r.records<AdminSubmissionAttachment>("attachments");
    s.links = r.strings("links");
    s.status = r.string("status");
    // Optional, so a submission without a date still reads and keeps an empty value.
    s.submittedAt = r.optDate("submittedAt");
    return s;
}

QJsonObject AdminSubmission::toJson(DateForm dates) const
{
    JsonWriter w(dates);
    w.put("id", id);
    w.put("assignmentTitle", assignmentTitle);
    w.put("assignmentDescription", assignmentDescription);
    w.put("studentName", studentName);
    w.put("lessonTitle", lessonTitle);
    w.put("courseTitle", courseTitle);
    w.put("textAnswer", textAnswer);
    // Nested records take putRecords, while the plain string list below goes through put.
    w.putRecords("attachments", attachments);
    w.put("links", links);
    w.put("status", status);
    w.put("submittedAt", submittedAt);
    return w.result();
}

size_t qHash(const AdminSubmissionAttachment &a, size_t seed)
{
    return Records::hashFields(seed, a.url, a.filename, a.mimetype);
}

size_t qHash(const AdminSubmission &s, size_t seed)
{
    return Records::hashFields(seed, s.id, s.assignmentTitle, s.assignmentDescription, s.studentName,
                               s.lessonTitle, s.courseTitle, s.textAnswer, s.attachments, s.links, s.status,
                               s.submittedAt);
}

} // namespace Models
