/*
 * Signs the user in, drives the password reset and looks up the avatar, each as one JSON request
 * through send(). Sign-in and reset turn a refused status into an ApiError, taking the server's
 * own words first and a text with the status number otherwise. The avatar lookup instead turns its
 * failures into an absent value. Nothing is stored here: the caller keeps the token that sign-in
 * returns and passes it to later calls.
 */
#include "api/Auth.h"

#include "api/Readers.h"
#include "base/Urls.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSysInfo>

namespace Api {

QString deviceName()
{
    // Trimming comes before the empty test, so a host name of spaces alone also gives the
    // fallback.
    const QString name = QSysInfo::machineHostName().trimmed();
    return name.isEmpty() ? QStringLiteral("Mac") : name;
}

namespace {
Request jsonPost(const QString &path, const QJsonObject &body)
{
    // An absent token leaves out the Authorization header; an empty string would not be the same,
    // as it counts as present.
    Request r = request(path, std::nullopt);
    r.method = "POST";
    r.contentType = "application/json";
    r.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return r;
}

// A sign-in stores nothing a second one would double: every status has its
// own text here, a gateway's too.
Request signInPost(const QString &path, const QJsonObject &body)
{
    Request r = jsonPost(path, body);
    // With this set, send() returns a 413 or 502 as an ordinary answer, so login() can word it,
    // for example "Ошибка входа (502)".
    r.ownStatusWords = true;
    return r;
}

} // namespace

QCoro::Task<LoginResult> login(QString email, QString password)
{
    const QJsonObject body{
        {QStringLiteral("email"), email},
        {QStringLiteral("password"), password},
        {QStringLiteral("slug"), schoolSlug()},
        {QStringLiteral("deviceName"), deviceName()},
        {QStringLiteral("deviceType"), QStringLiteral("macos")},
    };
    const Response resp = co_await send(signInPost(QStringLiteral("/api/auth/login"), body));
    if (!isSuccess(resp.status)) {
        // An unreadable error body gives a null document here instead of throwing, so a gateway's
        // HTML page ends in the status text below.
        const QJsonDocument doc = QJsonDocument::fromJson(resp.body);
        if (doc.isObject()) {
            if (auto message = Read::text(doc.object(), "message"))
                throw ApiError(*message);
        }
        throw ApiError(QStringLiteral("Ошибка входа (%1)").arg(resp.status));
    }
    // Invalid JSON in a successful answer throws JsonError here, while a bare scalar counts as an
    // empty object and fails the token check below.
    const QJsonValue root = parseBody(resp.body);
    const QJsonObject obj = root.toObject();
    const auto token = Read::text(obj, "token");
    // An empty token could not authorise a single later call: not a sign-in.
    if (!root.isObject() || !token || token->isEmpty())
        throw ApiError(QStringLiteral("Сервер не вернул токен"));
    const QJsonObject user = Read::objectOrEmpty(obj, "user");

    LoginResult result;
    result.token = *token;
    // The answer's own role wins over the one inside the user object; "client" applies when
    // neither is present.
    result.role = Read::text(obj, "role").value_or(Read::text(user, "role").value_or(QStringLiteral("client")));
    result.userId = Read::textOr(user, "id");
    QStringList parts;
    // Empty parts are left out before joining, so a user with only a first name gets no trailing
    // space.
    for (const char *key : {"firstName", "lastName"}) {
        const QString part = Read::textOr(user, key);
        if (!part.isEmpty())
            parts << part;
    }
    result.name = parts.join(QLatin1Char(' '));
    co_return result;
}

// Tries a text first, then a list, so ["a", "b"] gives "a, b". Invalid JSON, a root that is not an
// object and a message of another kind all give nothing, which lets callers supply their own text
// through value_or.
std::optional<QString> serverMessage(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonValue message = doc.object().value(QLatin1String("message"));
    if (auto text = Read::text(message))
        return text;
    if (auto list = Read::texts(message))
        return list->join(QStringLiteral(", "));
    return std::nullopt;
}

QCoro::Task<void> requestPasswordReset(QString email)
{
    const QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("slug"), schoolSlug()}};
    const Response resp = co_await send(jsonPost(QStringLiteral("/api/auth/request-password-reset-code"), body));
    if (isSuccess(resp.status))
        co_return;
    throw ApiError(serverMessage(resp.body).value_or(QStringLiteral("Не удалось отправить письмо (%1)").arg(resp.status)));
}

QCoro::Task<void> resetPassword(QString email, QString code, QString password)
{
    const QJsonObject body{
        {QStringLiteral("email"), email},
        {QStringLiteral("slug"), schoolSlug()},
        {QStringLiteral("code"), code},
        {QStringLiteral("password"), password},
    };
    const Response resp = co_await send(jsonPost(QStringLiteral("/api/auth/reset-password-code"), body));
    // Success is judged by the status alone; the body is not read and no token comes back, so
    // signing in with the new password is a separate login() call.
    if (isSuccess(resp.status))
        co_return;
    throw ApiError(serverMessage(resp.body).value_or(QStringLiteral("Не удалось сменить пароль (%1)").arg(resp.status)));
}

QCoro::Task<std::optional<QString>> myAvatarUrl(QString token)
{
    try {
        Request r = request(QStringLiteral("/api/auth/me"), token);
        // Ten seconds without a byte end this lookup, against the default of sixty.
        r.timeoutMs = 10000;
        const Response resp = co_await send(std::move(r));
        const QJsonDocument doc = QJsonDocument::fromJson(resp.body);
        // The status is not checked: an error answer gives no avatar because it lacks a user
        // object with a non-empty avatarUrl.
        if (!doc.isObject())
            co_return std::nullopt;
        const auto user = Read::object(doc.object(), "user");
        if (!user)
            co_return std::nullopt;
        if (auto avatar = Read::nonEmptyText(*user, "avatarUrl"))
            co_return Lumera::absoluteURL(*avatar);
    } catch (const std::exception &) {
        // Any failure means "no avatar".
    }
    co_return std::nullopt;
}

} // namespace Api
