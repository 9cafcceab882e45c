/*
 * Builds the homework requests on top of the shared Api pipeline and turns the answers into
 * records. The student reads go through one helper that turns a thrown error into an absent value,
 * so their callers handle no exceptions. The upload, the review queue and grading check the status
 * themselves and throw Failure with the number in the text. Decoding is strict throughout: one bad
 * member rejects the whole answer. No state is kept between calls.
 */
#include "api/AssignmentsApi.h"

#include "api/Inbox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <cmath>

namespace AssignmentsApi {

namespace {

// Api::request forms a GET, so the method is replaced afterwards; a write must still set its own
// content type and body. It can throw ApiError when the URL does not form, so callers that must
// not fail call it inside their try.
Api::Request makeRequest(const QString &path, const QString &token, QByteArray method = "GET")
{
    Api::Request r = Api::request(path, token);
    r.method = std::move(method);
    r.timeoutMs = Api::kDefaultTimeoutMs;
    return r;
}

// The body as a JSON object; any other JSON or invalid JSON throws.
QJsonObject bodyObject(const QByteArray &body)
{
    // A parse error and valid JSON of another kind are told apart, so an array such as [] fails
    // with the text about an expected object rather than with a parser message.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw Lumera::JsonError::unreadable(error.errorString());
    if (!doc.isObject())
        throw Lumera::JsonError(QStringLiteral("Не удалось прочитать ответ сервера: ожидался объект"));
    return doc.object();
}

// Strict decoding of a whole answer; a bad member anywhere throws JsonError.
template<typename T>
T decode(const QByteArray &body)
{
    const QJsonObject o = bodyObject(body);
    try {
        return T::fromJson(o);
    } catch (const Records::RecordJsonError &e) {
        // The record reader's own error type is translated here, so callers see JsonError for
        // unreadable JSON and for a bad member alike; the text keeps the key of that member.
        throw Lumera::JsonError(QStringLiteral("Не удалось прочитать ответ сервера: поле «%1»").arg(e.key()));
    }
}

// A read that never fails: the decoded record or nothing.
template<typename T>
QCoro::Task<std::optional<T>> readQuietly(QString path, QString token)
{
    // The status is not looked at: an error answer becomes nothing only because its body does not
    // decode as T. Forming the request lies inside the try too, so a bad URL also gives nothing.
    try {
        const Api::Response resp = co_await Api::send(makeRequest(path, token));
        co_return decode<T>(resp.body);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QString statusText(int status)
{
    return QString::number(status);
}

// Tells whether a value can be written as JSON, descending into lists and maps; one unsuitable
// element at any depth rejects the whole value. For example, a map holding the list [1, NaN] fails
// at the NaN, and that false travels back up through the list and the map.
bool writable(const QVariant &v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Nullptr:
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        // JSON has no form for NaN or infinity, so such numbers count as not writable.
        return std::isfinite(v.toDouble());
    case QMetaType::QStringList:
        return true;
    case QMetaType::QVariantList:
        for (const QVariant &e : v.toList())
            if (!writable(e))
                return false;
        return true;
    case QMetaType::QVariantMap:
        for (const QVariant &e : v.toMap())
            if (!writable(e))
                return false;
        return true;
    default:
        return false;
    }
}

QByteArray headerSafe(const QString &text)
{
    QByteArray out;
    for (const char ch : text.toUtf8()) {
        // The byte is compared as unsigned: where char is signed, the UTF-8 bytes of non-Latin
        // text are negative and would be dropped as control characters. Only bytes below 0x20 and
        // 0x7F go, so "text/plain\r\nX: 1" becomes "text/plainX: 1" on one line.
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != 0x7F)
            out += ch;
    }
    return out;
}

} // namespace

QByteArray newBoundary()
{
    // The result is 8 + 36 = 44 characters, within the 70 that multipart allows, and holds only
    // letters, digits and hyphens, so it can stand unquoted in the content type.
    return "Orvello-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
}

QString answerText(const QVariantMap &answers)
{
    // The check covers all answers before anything is written: one unsuitable value gives "{}" for
    // the whole map, not a map without that entry.
    for (const QVariant &v : answers)
        if (!writable(v))
            return QStringLiteral("{}");
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(answers)).toJson(QJsonDocument::Compact));
}

// The boundary must be the one named in the request's content type and must not occur in the data,
// which is copied in unescaped. With no files the body still holds both text parts and the closing
// delimiter.
QByteArray multipartBody(const QByteArray &boundary, const QString &answerText, const QList<UploadFile> &files)
{
    QByteArray body;
    auto textPart = [&](const QByteArray &name, const QByteArray &value) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
        body += value + "\r\n";
    };
    textPart("textAnswer", answerText.toUtf8());
    textPart("links", "[]");
    for (const UploadFile &file : files) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"files\"; filename=\"" + Api::Inbox::quotedFileName(file.filename)
                + "\"\r\n";
        body += "Content-Type: " + headerSafe(file.mimetype) + "\r\n\r\n";
        body += file.data;
        // This line break belongs to the next delimiter, not to the file, so the receiver gets the
        // file's bytes unchanged even when they end in a line break of their own.
        body += "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}

QCoro::Task<std::optional<QList<Models::AssignmentTaskLink>>> lessonTaskList(QString lessonId, QString token)
{
    std::optional<Models::AssignmentTaskLinksResponse> out;
    // readQuietly catches its own failures; this try also covers building the path and starting
    // the call, which happen before its body runs.
    try {
        out = co_await readQuietly<Models::AssignmentTaskLinksResponse>(
            QStringLiteral("/api/lessons/") + Api::segment(lessonId) + QStringLiteral("/tasks"), token);
    } catch (const std::exception &) {
    }
    if (!out)
        co_return std::nullopt;
    co_return out->items;
}

QCoro::Task<QList<Models::AssignmentTaskLink>> lessonTasks(QString lessonId, QString token)
{
    auto reading = lessonTaskList(std::move(lessonId), std::move(token));
    const auto links = co_await std::move(reading);
    // Failure and a lesson without tasks become the same empty list here; a caller that must tell
    // them apart uses lessonTaskList.
    co_return links.value_or(QList<Models::AssignmentTaskLink>());
}

QCoro::Task<std::optional<Models::AssignmentDetail>> detail(QString taskId, QString token)
{
    try {
        co_return co_await readQuietly<Models::AssignmentDetail>(QStringLiteral("/api/assignments/")
                                                                     + Api::segment(taskId),
                                                                 token);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<Models::AssignmentMaskConfig>> maskConfig(QString taskId, QString token)
{
    try {
        co_return co_await readQuietly<Models::AssignmentMaskConfig>(
            QStringLiteral("/api/assignments/") + Api::segment(taskId) + QStringLiteral("/mask-config"), token);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> submit(QString taskId, QVariantMap answers, QList<UploadFile> files, QString token)
{
    Api::Request r = makeRequest(QStringLiteral("/api/assignments/") + Api::segment(taskId)
                                     + QStringLiteral("/submit"),
                                 token, "POST");
    // One boundary serves both the header and the body; a second call to newBoundary would give a
    // different one and the parts could not be found.
    const QByteArray boundary = newBoundary();
    r.contentType = "multipart/form-data; boundary=" + boundary;
    r.body = multipartBody(boundary, answerText(answers), files);
    // ownStatusWords stays false, so a gateway's status, or a 413 without a message, is thrown by
    // send() and never reaches the check below.
    const Api::Response resp = co_await Api::send(std::move(r));
    if (!Api::isSuccess(resp.status))
        throw Failure(QStringLiteral("Сервер не принял отчёт (") + statusText(resp.status) + QLatin1Char(')'));
}

QCoro::Task<QList<Models::AssignmentReviewItem>> reviewQueue(QString token)
{
    const Api::Response resp =
        co_await Api::send(makeRequest(QStringLiteral("/api/lms/education-center/submissions"), token));
    // Stricter than the writes: a 204 is refused here, since the list has to be read from the
    // body.
    if (resp.status != 200)
        throw Failure(QStringLiteral("Не удалось загрузить задания (") + statusText(resp.status) + QLatin1Char(')'));
    co_return decode<Models::AssignmentReviewResponse>(resp.body).items;
}

QCoro::Task<void> grade(QString submissionId, QString status, QString feedback, QString token)
{
    Api::Request r = makeRequest(QStringLiteral("/api/lms/education-center/submissions/") + Api::segment(submissionId)
                                     + QStringLiteral("/grade"),
                                 token, "PATCH");
    r.contentType = "application/json";
    r.body = QJsonDocument(QJsonObject{{QStringLiteral("status"), status}, {QStringLiteral("feedback"), feedback}})
                 .toJson(QJsonDocument::Compact);
    const Api::Response resp = co_await Api::send(std::move(r));
    if (!Api::isSuccess(resp.status))
        throw Failure(QStringLiteral("Не удалось сохранить оценку (") + statusText(resp.status) + QLatin1Char(')'));
}

} // namespace AssignmentsApi
