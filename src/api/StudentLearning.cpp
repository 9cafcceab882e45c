/*
 * Fetches a student's dashboard, courses and lessons, checks access to a lesson and marks lessons
 * as completed. The three reading calls send a request, check the status, parse the body and pass
 * each object to a small reader, which drops elements without an id and fills most other gaps with
 * defaults. Their failures reach the caller as exceptions, apart from an unreadable course list.
 * The access check and the completion mark instead turn every exception into an absent or false
 * result.
 */
#include "api/StudentLearning.h"

#include "api/ObjectAnswer.h"
#include "api/Readers.h"

#include <algorithm>

namespace Api {

namespace {

// The items of a list answer: the body when it is an array of objects, else
// its "items" when the body is an object holding an array of objects.
std::optional<Models::ClientCourse> readEnrolment(const QJsonObject &o)
{
    // The course's id is preferred, and the plain "id" is used only when "courseId" is not a text.
    // The title below falls back in the same way, ending in a fixed label.
    auto id = Read::text(o, "courseId");
    if (!id)
        id = Read::text(o, "id");
    if (!id)
        return std::nullopt;
    Models::ClientCourse c;
    c.id = *id;
    auto title = Read::text(o, "title");
    if (!title)
        title = Read::text(o, "courseTitle");
    c.title = title.value_or(QStringLiteral("Курс"));
    c.progress = Read::number(o, "courseProgress");
    c.streamId = Read::text(o, "streamId");
    c.lastLessonId = Read::text(o, "lastLessonId");
    c.lessonsCount = Read::wholeNumber(o, "lessonsCount").value_or(0);
    c.completedLessons = Read::wholeNumber(o, "completedLessons").value_or(0);
    return c;
}

// Unlike an enrolment, a course is identified by "id" alone, and its lessons can be counted from
// an array when no count is given.
std::optional<Models::ClientCourse> readCourse(const QJsonObject &o)
{
    const auto id = Read::text(o, "id");
    if (!id)
        return std::nullopt;
    Models::ClientCourse c;
    c.id = *id;
    c.title = Read::text(o, "title").value_or(QStringLiteral("Курс"));
    c.progress = Read::number(o, "courseProgress");
    c.streamId = Read::text(o, "streamId");
    c.lastLessonId = Read::text(o, "lastLessonId");
    // An explicit count wins, even when it is 0. Otherwise the array under "Lessons" is counted,
    // then the one under "lessons": no count and seven entries give 7. With none of these the
    // record's default stays.
    if (auto count = Read::wholeNumber(o, "lessonsCount"))
        c.lessonsCount = *count;
    else if (const QJsonValue upper = o.value(QLatin1String("Lessons")); upper.isArray())
        c.lessonsCount = upper.toArray().size();
    else if (const QJsonValue lower = o.value(QLatin1String("lessons")); lower.isArray())
        c.lessonsCount = lower.toArray().size();
    c.completedLessons = Read::wholeNumber(o, "completedLessons").value_or(0);
    return c;
}

// A list made up of objects decides alone: the "video" key is then ignored, and an empty list
// means no video. Only when "blocks" is missing, not an array, or holds anything but objects does
// the key decide.
bool lessonHasVideo(const QJsonObject &o)
{
    const auto content = Read::object(o, "content");
    if (!content)
        return false;
    const QJsonValue blocks = content->value(QLatin1String("blocks"));
    if (blocks.isArray()) {
        // Kept in a named constant so that both iterators of each search come from the same array.
        const QJsonArray arr = blocks.toArray();
        const bool allObjects = std::all_of(arr.begin(), arr.end(), [](const QJsonValue &v) { return v.isObject(); });
        if (allObjects) {
            return std::any_of(arr.begin(), arr.end(), [](const QJsonValue &v) {
                return Read::text(v.toObject(), "type") == QStringLiteral("video");
            });
        }
    }
    // The presence of the key is enough; even a null value counts as a video.
    return content->contains(QLatin1String("video"));
}

std::optional<Models::ClientLesson> readLesson(const QJsonObject &o)
{
    const auto id = Read::text(o, "id");
    if (!id)
        return std::nullopt;
    Models::ClientLesson l;
    l.id = *id;
    l.title = Read::text(o, "title").value_or(QStringLiteral("Урок"));
    l.hasVideo = lessonHasVideo(o);
    // A missing position becomes 0, which places the lesson before those with positive positions
    // when courseLessons() sorts.
    l.position = Read::wholeNumber(o, "position").value_or(0);
    return l;
}

} // namespace

QCoro::Task<Models::ClientDashboard> clientDashboard(QString userId, QString token)
{
    Request r = request(withQuery(QStringLiteral("/api/client/dashboard"), {{QStringLiteral("userId"), userId}}), token);
    r.timeoutMs = 12000;
    const Response resp = co_await send(std::move(r));
    ensureOK(resp);
    const QJsonObject root = parseObject(resp.body);

    Models::ClientDashboard d;
    for (const QJsonObject &e : Read::objects(root, "enrollments"))
        if (auto c = readEnrolment(e))
            d.courses << *c;
    // A missing object reads as empty, so the defaults below apply without separate checks. The
    // currency comes from the deposit alone; none is read for the bonus.
    const QJsonObject deposit = Read::objectOrEmpty(root, "deposit");
    d.depositBalance = Read::number(deposit, "balance");
    d.bonusBalance = Read::number(Read::objectOrEmpty(root, "bonus"), "balance");
    d.depositCurrency = Read::text(deposit, "currency").value_or(QStringLiteral("RUB"));
    co_return d;
}

QCoro::Task<QList<Models::ClientCourse>> clientCourses(QString userId, QString token)
{
    Request r = request(withQuery(QStringLiteral("/api/client/available-courses"),
                                  {{QStringLiteral("userId"), userId}, {QStringLiteral("pageSize"), QStringLiteral("50")}}),
                        token);
    r.timeoutMs = 30000;
    const Response resp = co_await send(std::move(r));
    // Stands outside the try block, so a refused request still throws. Only a body that cannot be
    // parsed becomes an empty list.
    ensureOK(resp);
    QJsonValue body;
    try {
        body = parseBody(resp.body);
    } catch (const Lumera::JsonError &) {
        co_return QList<Models::ClientCourse>();
    }
    QList<Models::ClientCourse> out;
    for (const QJsonObject &item : Read::listOrItems(body))
        if (auto c = readCourse(item))
            out << *c;
    co_return out;
}

QCoro::Task<QList<Models::ClientLesson>> courseLessons(QString courseId, QString token)
{
    const Response resp = co_await send(
        request(QStringLiteral("/api/courses/") + segment(courseId) + QStringLiteral("/lessons"), token));
    ensureOK(resp);
    // Unlike in clientCourses(), a parse failure is not caught here and reaches the caller.
    const QJsonValue body = parseBody(resp.body);
    QList<Models::ClientLesson> out;
    for (const QJsonObject &item : Read::listOrItems(body))
        if (auto l = readLesson(item))
            out << *l;
    // Stability matters because positions can repeat, not least the default 0: positions 2, 0, 0
    // become 0, 0, 2, with the two zeros in the order the service sent them.
    std::stable_sort(out.begin(), out.end(),
                     [](const Models::ClientLesson &a, const Models::ClientLesson &b) { return a.position < b.position; });
    co_return out;
}

QCoro::Task<std::optional<LessonAccess>> lessonAccessCheck(QString lessonId, QString userId,
                                                           std::optional<QString> streamId, QString token)
{
    // The try block covers building the request as well as waiting for it, so no failure leaves
    // the coroutine as an exception.
    try {
        QueryItems query{{QStringLiteral("userId"), userId}};
        // An empty stream id is treated like an absent one and not sent.
        if (streamId && !streamId->isEmpty())
            query.append({QStringLiteral("streamId"), *streamId});
        Request r = request(withQuery(QStringLiteral("/api/lessons/") + segment(lessonId)
                                          + QStringLiteral("/access-check"),
                                      query),
                            token);
        r.timeoutMs = 10000;
        const std::optional<QJsonObject> answer = co_await objectAnswer(std::move(r));
        if (!answer)
            co_return std::nullopt;
        const QJsonObject &o = *answer;

        LessonAccess access;
        // A missing or null flag keeps the record's default, which is true. So an answer of {}
        // grants access, while "hasAccess": "yes" gives no result at all.
        const QJsonValue has = o.value(QLatin1String("hasAccess"));
        if (!has.isUndefined() && !has.isNull()) {
            // A flag the check cannot read is no answer: it must not open the lesson.
            const auto flag = Read::optBoolean(has);
            if (!flag)
                co_return std::nullopt;
            access.hasAccess = *flag;
        }
        // Filled in whatever the flag says, so a reason alone does not mean that access is denied.
        if (const auto reasons = Read::texts(o, "reasons"); reasons && !reasons->isEmpty())
            access.reason = reasons->first();
        access.unlocksAt = Read::timestamp(o, "unlocksAt");
        co_return access;
    } catch (...) {
        co_return std::nullopt;
    }
}

// The result rests on exceptions alone: the answer's content is not looked at, and anything thrown
// while building or sending the request gives false.
QCoro::Task<bool> completeLesson(QString lessonId, QString userId, QString token)
{
    try {
        const QString path = QStringLiteral("/api/lesson-progress/") + segment(lessonId) + QStringLiteral("/complete");
        QJsonObject body;
        body.insert(QStringLiteral("userId"), userId);
        co_await postJSON(path, body, token);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

} // namespace Api
