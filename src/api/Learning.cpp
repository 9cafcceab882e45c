/*
 * Fetches lesson comments, courses and students from the server, maps the JSON to the app's
 * records, and sends a comment's read state back. Every call tests the answer's status before its
 * body is parsed. The mappers work item by item: one without its required ids (or, for a course,
 * its title) is left out and the rest of the list is kept, while most other fields fall back to a
 * default. Courses and students go through getObject and are mapped after it resumes; comments are
 * received and mapped through the off-thread helpers instead.
 */
#include "api/Learning.h"

#include "api/LessonContent.h"
#include "api/OffThread.h"
#include "api/Readers.h"
#include "base/Numbers.h"

#include <QJsonDocument>
#include <algorithm>

namespace Api {

namespace {

// Picks the first that applies: the first and last name joined by a space, the email, then the
// fixed fallback. The fallback also serves a comment that has no student object.
QString studentName(const std::optional<QJsonObject> &student)
{
    const QString fallback = QStringLiteral("Ученица");
    if (!student)
        return fallback;
    QStringList parts;
    for (const char *key : {"firstName", "lastName"})
        if (auto part = Read::text(*student, key))
            parts << *part;
    const QString joined = parts.join(QLatin1Char(' '));
    if (!joined.isEmpty())
        return joined;
    return Read::text(*student, "email").value_or(fallback);
}

// Pre-order walk: each reply, then its whole subtree, then its next sibling.
// A reply without a text id is dropped with everything under it.
void flattenReplies(const QList<QJsonObject> &replies, int64_t depth, QList<ECReply> &out)
{
    // For replies A (holding A1) and B, a call with depth 1 appends A at 1, A1 at 2, B at 1. The
    // flat list keeps no parent links, so order and depth together are what describe the tree.
    for (const QJsonObject &r : replies) {
        const auto id = Read::text(r, "id");
        if (!id)
            continue;
        ECReply reply;
        reply.id = *id;
        if (auto name = Read::text(r, "authorName")) {
            reply.authorName = *name;
        } else {
            // Without an authorName text the name is built from the nested User object, which
            // reads as empty when it is missing.
            const QJsonObject user = Read::objectOrEmpty(r, "User");
            QStringList parts;
            for (const char *key : {"firstName", "lastName"})
                if (auto part = Read::text(user, key))
                    parts << *part;
            reply.authorName = parts.join(QLatin1Char(' '));
        }
        if (reply.authorName.isEmpty())
            reply.authorName = QStringLiteral("Пользователь");
        reply.authorRole = Read::textOr(r, "authorRole");
        reply.body = Read::textOr(r, "body");
        reply.createdAt = Read::timestampOrNow(r, "createdAt");
        reply.depth = depth;
        // Appended before the recursion, so a parent stands ahead of its own replies.
        out.append(reply);
        flattenReplies(Read::objects(r, "replies"), depth + 1, out);
    }
}

// Both id and threadId are required; without either one the comment is dropped. Missing triage
// data reads as score 0 with no flags.
std::optional<ECComment> readComment(const QJsonObject &o)
{
    const auto id = Read::text(o, "id");
    const auto threadId = Read::text(o, "threadId");
    if (!id || !threadId)
        return std::nullopt;
    ECComment c;
    c.id = *id;
    c.threadId = *threadId;
    c.body = Read::textOr(o, "body");
    c.createdAt = Read::timestampOrNow(o, "createdAt");
    c.readByTeacher = Read::boolean(o, "readByTeacher");
    c.hasUnreadReplies = Read::boolean(o, "hasUnreadReplies");
    c.hasReply = Read::boolean(o, "hasReply");
    const auto student = Read::object(o, "student");
    if (student)
        c.studentId = Read::text(*student, "id");
    c.studentName = studentName(student);
    c.lessonTitle = Read::textOr(Read::objectOrEmpty(o, "lesson"), "title");
    c.courseTitle = Read::textOr(Read::objectOrEmpty(o, "course"), "title");
    // Worked out from the lesson title, so it has to follow the line that sets lessonTitle.
    c.dayNum = marathonDay(c.lessonTitle);
    const QJsonObject triage = Read::objectOrEmpty(o, "triage");
    c.triageScore = Read::wholeNumber(triage, "score").value_or(0);
    c.triageFlags = Read::texts(triage, "flags").value_or(QStringList());
    // Direct replies to the comment start at depth 1.
    flattenReplies(Read::objects(o, "replies"), 1, c.replies);
    return c;
}

// A count that cannot be read as a number becomes 0, so a missing count never drops the course.
int64_t jsonCount(const QJsonObject &o, const char *key)
{
    return Lumera::truncToInt64(Read::jsonNumber(o, key).value_or(0));
}

std::optional<Models::CourseItem> readCourse(const QJsonObject &o)
{
    const auto id = Read::text(o, "id");
    const auto title = Read::text(o, "title");
    if (!id || !title)
        return std::nullopt;
    Models::CourseItem c;
    c.id = *id;
    c.title = *title;
    c.theme = Read::nonEmptyText(o, "theme");
    c.status = Read::text(o, "status").value_or(QStringLiteral("draft"));
    c.studentsCount = jsonCount(o, "studentsCount");
    c.lessonsCount = jsonCount(o, "lessonsCount");
    c.salesSum = Read::jsonNumber(o, "salesSum").value_or(0);
    // Any text in archivedAt marks the course as archived; the date itself is not parsed. A null
    // or missing value means not archived.
    c.archived = o.value(QLatin1String("archivedAt")).isString();
    return c;
}

// Only userId is required. The name falls back to the email and then to a dash, and of several
// phones the first is kept.
std::optional<Models::LearningStudent> readStudent(const QJsonObject &o)
{
    const auto id = Read::text(o, "userId");
    if (!id)
        return std::nullopt;
    Models::LearningStudent s;
    s.id = *id;
    QStringList parts;
    for (const char *key : {"firstName", "lastName"}) {
        const QString part = Read::textOr(o, key);
        // Empty parts are skipped, so a student with only a last name gets no leading space.
        if (!part.isEmpty())
            parts << part;
    }
    s.name = parts.join(QLatin1Char(' '));
    if (s.name.isEmpty())
        s.name = Read::text(o, "email").value_or(QStringLiteral("—"));
    s.email = Read::text(o, "email");
    if (const auto phones = Read::texts(o, "phones"); phones && !phones->isEmpty())
        s.phone = phones->first();
    s.started = Read::boolean(o, "hasStartedLearning");
    for (const QJsonObject &e : Read::objects(o, "enrollments")) {
        if (auto title = Read::text(e, "courseTitle"))
            s.courses << *title;
        // Keeps the earliest and latest start over all enrollments, in whatever order they arrive.
        // Starts of 5 March, 1 February and 9 April give 1 February and 9 April; a single dated
        // enrollment sets both. One without a readable date still adds its title above.
        if (auto started = Read::timestamp(e, "startedAt")) {
            if (!s.firstStartedAt || *started < *s.firstStartedAt)
                s.firstStartedAt = started;
            if (!s.lastStartedAt || *started > *s.lastStartedAt)
                s.lastStartedAt = started;
        }
    }
    // A number sent by the server wins, even 0. Otherwise the titles collected above are counted,
    // so this must come after the loop.
    if (const auto count = Read::jsonNumber(o, "coursesCount"))
        s.coursesCount = Lumera::truncToInt64(*count);
    else
        s.coursesCount = s.courses.size();
    return s;
}

// GET with the status test; the body read as an object (a non-object is empty).
QCoro::Task<QJsonObject> getObject(QString path, QString token, int timeoutMs)
{
    // path and token are by-value parameters, so they live in the coroutine frame and stay valid
    // across the co_await below.
    Request r = request(path, token);
    r.timeoutMs = timeoutMs;
    const Response resp = co_await send(std::move(r));
    ensureOK(resp);
    co_return parseObject(resp.body);
}

} // namespace

namespace {

// Works from the body alone and touches no shared state, which is what lets it run on a worker
// thread.
ECComments mapECComments(const QByteArray &body)
{
    const QJsonObject root = parseObject(body);
    ECComments result;
    const QJsonValue triage = root.value(QLatin1String("triageEnabled"));
    // Only a real JSON true switches triage on; 1 or "true" as text reads as off.
    result.triageEnabled = triage.isBool() && triage.toBool();
    for (const QJsonObject &item : Read::objects(root, "items"))
        if (auto c = readComment(item))
            result.items << *c;
    return result;
}

} // namespace

QCoro::Task<ECComments> ecComments(QString token)
{
    // Read again after every live inbox event: received on the network
    // thread and mapped on a worker, off the GUI thread.
    Request r = request(QStringLiteral("/api/lms/education-center/comments?filter=all"), token);
    r.timeoutMs = 30000;
    Response resp = co_await receive(std::move(r));
    ensureOK(resp);
    // The body is moved to the worker rather than copied, so resp must not be read for it
    // afterwards; the status test therefore comes first.
    auto mapping = mapOffThread(&mapECComments, std::move(resp.body));
    co_return co_await mapping;
}

// Works in both directions: read set to false sends {"read":false} and marks the comment unread.
// The answer's body is not used, only its status.
QCoro::Task<void> ecMarkRead(QString commentId, bool read, QString token)
{
    Request r = request(QStringLiteral("/api/lms/education-center/comments/") + segment(commentId)
                            + QStringLiteral("/mark-read"),
                        token);
    r.method = "PATCH";
    r.contentType = "application/json";
    r.body = QJsonDocument(QJsonObject{{QStringLiteral("read"), read}}).toJson(QJsonDocument::Compact);
    const Response resp = co_await send(std::move(r));
    ensureOK(resp);
}

QCoro::Task<QList<Models::CourseItem>> coursesList(QString token)
{
    const QJsonObject root = co_await getObject(QStringLiteral("/api/courses?pageSize=200"), token, kDefaultTimeoutMs);
    QList<Models::CourseItem> out;
    // Courses keep the order of the answer; nothing is sorted here.
    for (const QJsonObject &item : Read::objects(root, "items"))
        if (auto c = readCourse(item))
            out << *c;
    co_return out;
}

QCoro::Task<QList<Models::LearningStudent>> learningStudents(QString token)
{
    const QJsonObject root =
        co_await getObject(QStringLiteral("/api/enrollments/students-filtered?limit=5000"), token, kDefaultTimeoutMs);
    // An answer without usable items gives an empty list, not a failure.
    QList<Models::LearningStudent> out;
    for (const QJsonObject &item : Read::objects(root, "items"))
        if (auto s = readStudent(item))
            out << *s;
    co_return out;
}

} // namespace Api
