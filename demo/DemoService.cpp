/*
 * Matches an HTTP request against a table of path patterns, resolves the bearer token to an
 * account where the route asks for one, and hands the handler a Call that carries the request,
 * responder and School. School holds the state behind this: issueToken records a session, and
 * accountByToken later turns it back into an account. Routes must be added before dispatch can
 * find them, and their order decides ties. The remaining helpers build sample data on demand,
 * convert timestamps to Moscow days and guard staff-only handlers.
 */
#include "DemoService.h"

#include "SampleSchool.h"

#include <QRandomGenerator>

namespace Demo {

// The password is left out, so the result can go into a reply.
QJsonObject Account::toJson() const
{
    return QJsonObject{{"id", id},       {"email", email}, {"firstName", firstName},
                       {"lastName", lastName}, {"role", role}, {"avatarUrl", avatarUrl}};
}

QJsonObject Call::body() const
{
    const QJsonDocument doc = QJsonDocument::fromJson(req.body);
    // Malformed JSON and a top-level array both end up as an empty object, so a handler cannot
    // tell them from "{}".
    return doc.isObject() ? doc.object() : QJsonObject();
}

void Call::json(const QJsonObject &obj, int status) const
{
    resp->send(status, QJsonDocument(obj).toJson(QJsonDocument::Compact));
}

void Call::json(const QJsonArray &arr, int status) const
{
    resp->send(status, QJsonDocument(arr).toJson(QJsonDocument::Compact));
}

void Call::error(int status, const QString &message) const
{
    json(QJsonObject{{"message", message}}, status);
}

void Router::add(const QByteArray &method, const QString &pattern, Handler handler, bool needsAuth)
{
    QStringList segs = pattern.split(QLatin1Char('/'));
    // A leading slash yields an empty first piece: "/api/x/:id" splits into "", "api", "x", ":id",
    // and dropping the first leaves three segments.
    if (!segs.isEmpty() && segs.front().isEmpty())
        segs.removeFirst();
    m_routes.append(Route{method, segs, std::move(handler), needsAuth});
}

// The first route that fits both path and method wins, so "/a/new" must be added before "/a/:id"
// or the placeholder takes it.
void Router::dispatch(const Httpd::Request &req, Httpd::Responder *resp, School &school) const
{
    const QList<QString> segs = req.decodedSegments();
    const QList<QByteArray> rawSegs = req.pathSegments();
    bool pathKnown = false;
    for (const Route &route : m_routes) {
        if (route.segments.size() != segs.size())
            continue;
        QStringList params;
        bool match = true;
        for (qsizetype i = 0; i < segs.size() && match; ++i) {
            const QString &p = route.segments[i];
            // Placeholders capture the decoded segment, in pattern order; literals are compared
            // bytewise with the pathSegments() entry at the same index.
            if (p.startsWith(QLatin1Char(':')))
                params << segs[i];
            else
                match = (p.toUtf8() == rawSegs[i]);
        }
        if (!match)
            continue;
        // Remembered before the method check, so a path that exists only under other methods ends
        // in 405 rather than 404.
        pathKnown = true;
        if (route.method != req.method)
            continue;
        Call call{req, resp, params, nullptr, school};
        if (route.needsAuth) {
            const QByteArray auth = req.header("authorization");
            // A missing header or another scheme gives an empty token, which accountByToken
            // rejects, so the reply is 401.
            const QString token = auth.startsWith("Bearer ") ? QString::fromUtf8(auth.mid(7)) : QString();
            call.user = school.accountByToken(token);
            if (!call.user) {
                call.error(401, QStringLiteral("Требуется авторизация"));
                return;
            }
        }
        route.handler(call);
        return;
    }
    Call call{req, resp, {}, nullptr, school};
    if (pathKnown)
        call.error(405, QStringLiteral("Метод не поддерживается"));
    else
        call.error(404, QStringLiteral("Не найдено"));
}

School::School(quint32 seed)
    : m_seed(seed)
{
    accounts = {
        {QStringLiteral("u-admin-1"), QStringLiteral("admin@lumera.demo"), QStringLiteral("demo-admin"),
         QStringLiteral("Ольга"), QStringLiteral("Смирнова"), QStringLiteral("admin"), QStringLiteral("/uploads/avatars/olga.png")},
        {QStringLiteral("u-manager-1"), QStringLiteral("manager@lumera.demo"), QStringLiteral("demo-manager"),
         QStringLiteral("Ирина"), QStringLiteral("Ковалёва"), QStringLiteral("manager"), QString()},
        {QStringLiteral("u-teacher-1"), QStringLiteral("teacher@lumera.demo"), QStringLiteral("demo-teacher"),
         QStringLiteral("Мария"), QStringLiteral("Белова"), QStringLiteral("teacher"), QString()},
        {QStringLiteral("u-student-1"), QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student"),
         QStringLiteral("Анна"), QStringLiteral("Петрова"), QStringLiteral("client"), QStringLiteral("/uploads/avatars/anna.png")},
    };
}

// The pointer refers into the accounts list, so it must not be kept across changes to that list.
const Account *School::accountByToken(const QString &token) const
{
    const auto it = sessions.constFind(token);
    if (token.isEmpty() || it == sessions.constEnd())
        return nullptr;
    for (const Account &a : accounts)
        if (a.id == it.value())
            return &a;
    return nullptr;
}

// Ignores case and returns a mutable pointer into accounts, or null when no address matches.
Account *School::accountByEmail(const QString &email)
{
    for (Account &a : accounts)
        if (a.email.compare(email, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

QString School::issueToken(const QString &accountId)
{
    QByteArray raw(32, Qt::Uninitialized);
    // Fills 32 bytes as eight 32-bit words from the system generator, giving a 64-character hex
    // token.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), raw.size() / 4);
    const QString token = QString::fromLatin1(raw.toHex());
    // Earlier tokens of the same account stay valid, since each one is its own key.
    sessions.insert(token, accountId);
    return token;
}

} // namespace Demo

namespace Demo {

SampleSchool &School::sample()
{
    // Built once from the seed; later calls return the same object, so changes made to it persist.
    if (!m_sample)
        m_sample = std::make_shared<SampleSchool>(m_seed);
    return *m_sample;
}

} // namespace Demo

namespace Demo {

QTimeZone moscowZone()
{
    static const QTimeZone zone = [] {
        const QTimeZone moscow(QByteArrayLiteral("Europe/Moscow"));
        return moscow.isValid() ? moscow : QTimeZone::systemTimeZone();
    }();
    return zone;
}

// A value that is not a string, or does not parse, gives an invalid QDateTime.
QDateTime instant(const QJsonValue &v)
{
    return QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
}

QDate businessDay(const QJsonValue &v)
{
    // Converting before taking the date matters near midnight: 2024-01-31T22:30:00Z is already 1
    // February in Moscow (UTC+3).
    return instant(v).toTimeZone(moscowZone()).date();
}

bool isStaffAccount(const Account *a)
{
    static const QStringList staff = {QStringLiteral("owner"), QStringLiteral("superadmin"), QStringLiteral("admin"),
                                      QStringLiteral("teacher"), QStringLiteral("manager")};
    // Null counts as not staff, and lowering the role lets "Admin" match.
    return a && staff.contains(a->role.toLower());
}

// On false the 403 has already been sent, so the handler must return without replying again.
bool staffOnly(Call &c)
{
    if (isStaffAccount(c.user))
        return true;
    c.error(403, QStringLiteral("Недостаточно прав"));
    return false;
}

} // namespace Demo
