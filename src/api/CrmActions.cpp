/*
 * Carries out actions on a client and on raw leads, and reads access links, pending drafts and the
 * advice prompt. Most writes check their id, build a request and send it through sendChecked,
 * dropping the answer. Where the answer matters, the code uses send, checks the status itself and
 * then parses the body. The two advice calls share adviceAnswer, which turns a bad status, a wrong
 * shape or a refusal into an ApiError with a message for the user.
 */
#include "api/CrmActions.h"

#include "api/CrmRequests.h"
#include "api/Readers.h"
#include "base/Numbers.h"

namespace Api {

using namespace CrmDetail;

namespace {

int64_t truncatedNumber(const QJsonObject &o, const char *key, int64_t fallback)
{
    const auto n = Read::jsonNumber(o, key);
    // The fallback stands in for a value that is missing or not a number. A number is cut toward
    // zero, so 2.9 gives 2 whatever the fallback is.
    return n ? Lumera::truncToInt64(*n) : fallback;
}

} // namespace

// Rejects nothing: missing fields take empty, zero or false values. An empty id is the sign by
// which accessLinks drops a link.
AccessLink parseAccessLink(const QJsonObject &o)
{
    AccessLink link;
    link.id = Read::textOr(o, "id");
    link.accessUrl = Read::textOr(o, "accessUrl");
    link.expiresAt = Read::timestamp(o, "expiresAt");
    link.maxUses = truncatedNumber(o, "maxUses", 0);
    link.currentUses = truncatedNumber(o, "currentUses", 0);
    link.isActive = Read::boolean(o, "isActive");
    link.isExpired = Read::boolean(o, "isExpired");
    link.isUsed = Read::boolean(o, "isUsed");
    link.createdAt = Read::timestamp(o, "createdAt");
    return link;
}

QCoro::Task<QList<AccessLink>> accessLinks(QString clientId, QString token)
{
    const Response resp = co_await getChecked(clientPath(clientId, QStringLiteral("/access-links")), token);
    // Parsed as a plain value and not as an object, because the list may be the root itself or
    // stand under "links".
    const QJsonValue root = parseBody(resp.body);
    QList<QJsonObject> rows;
    if (root.isArray())
        rows = Read::objects(root);
    // For an array root toObject() gives an empty object, so an empty array simply stays an empty
    // list.
    if (rows.isEmpty())
        rows = Read::objects(root.toObject(), "links");
    QList<AccessLink> out;
    // as_const makes the loop use const iterators, which keeps the shared Qt list from detaching
    // and copying itself.
    for (const QJsonObject &o : std::as_const(rows)) {
        AccessLink link = parseAccessLink(o);
        if (!link.id.isEmpty())
            out.append(std::move(link));
    }
    co_return out;
}

QCoro::Task<CabinetLinkResult> sendCabinetLink(QString clientId, QString token)
{
    requireId(clientId, "Не указан клиент");
    Request r = request(clientPath(clientId, QStringLiteral("/cabinet-link")), token);
    // The request gets its method here and no body; the client in the path is all it names.
    r.method = "POST";
    const Response resp = co_await send(std::move(r));
    ensureOK(resp);
    // If "delivered" is missing, the three flags read as false, so a successful call may still
    // report no channel reached.
    const QJsonObject delivered = Read::objectOrEmpty(parseObject(resp.body), "delivered");
    co_return CabinetLinkResult{Read::boolean(delivered, "email"), Read::boolean(delivered, "wa"),
                                Read::boolean(delivered, "tg")};
}

QCoro::Task<void> revokeAccessLink(QString linkId, QString token)
{
    requireId(linkId, "Не выбрана ссылка доступа");
    Request r = request(QStringLiteral("/api/crm/clients/access-links/") + pathSegment(linkId), token);
    r.method = "DELETE";
    co_await sendChecked(std::move(r));
}

QCoro::Task<int64_t> setClientPassword(QString userId, QString password, QString token)
{
    requireId(userId, "Не указан пользователь");
    // The same value fills both fields, so a difference between two typed entries cannot show up
    // here; it has to be caught before the call.
    const QJsonObject body{{QStringLiteral("password"), password}, {QStringLiteral("confirm"), password}};
    const Response resp = co_await send(jsonRequest(
        QStringLiteral("/api/core/users/") + pathSegment(userId) + QStringLiteral("/password"), "PATCH", body, token));
    ensureOK(resp);
    // A result of 0 can also mean that the answer carried no numeric version.
    co_return truncatedNumber(parseObject(resp.body), "passwordVersion", 0);
}

QCoro::Task<QList<NyufaDraft>> nyufaDrafts(QString clientId, QString token)
{
    const QString path = withQuery(QStringLiteral("/api/crm/lead-follow-up/late-drafts"),
                                   {{QStringLiteral("clientId"), clientId}});
    const Response resp = co_await getChecked(path, token);
    const QJsonValue root = parseBody(resp.body);
    QList<NyufaDraft> out;
    for (const QJsonObject &o : Read::objects(root)) {
        // A missing status is an empty optional, which never equals the text, so such a draft is
        // skipped along with those already handled.
        if (Read::text(o, "status") != QStringLiteral("pending"))
            continue;
        NyufaDraft d;
        d.id = Read::textOr(o, "id");
        if (d.id.isEmpty())
            continue;
        // A draft without a numeric wave counts as wave 1, not 0.
        d.wave = truncatedNumber(o, "wave", 1);
        // The filter above let just this value through, so it is set without reading it again.
        d.status = QStringLiteral("pending");
        d.draft = Read::textOr(o, "draft");
        d.reasoning = Read::text(o, "reasoning");
        d.createdAt = Read::timestamp(o, "createdAt");
        out.append(std::move(d));
    }
    co_return out;
}

QCoro::Task<void> addRawLeadTask(QString rawLeadId, QString title, QString token)
{
    // Checked first, as an empty id would leave a gap in the middle of the path, before "/tasks".
    requireId(rawLeadId, "Не указана зацепка");
    Request r = jsonRequest(QStringLiteral("/api/crm/raw-leads/") + pathSegment(rawLeadId) + QStringLiteral("/tasks"),
                                     "POST", QJsonObject{{QStringLiteral("title"), title}}, token);
    co_await sendChecked(std::move(r));
}

QCoro::Task<void> addRawLeadComment(QString rawLeadId, QString text, QString token)
{
    requireId(rawLeadId, "Не указана зацепка");
    Request r = jsonRequest(QStringLiteral("/api/crm/raw-leads/") + pathSegment(rawLeadId) + QStringLiteral("/comments"),
                                     "POST", QJsonObject{{QStringLiteral("text"), text}}, token);
    co_await sendChecked(std::move(r));
}

namespace {

// The advice exchange answers {"ok": true, …} or {"ok": false, "error": …}.
// An unexpected status or shape throws `failed` (with the status for "%1"),
// a refusal the service's error or `refused`.
QJsonObject adviceAnswer(const Response &resp, bool statusTaken, const QString &failed, const QString &refused)
{
    // The caller decides which statuses are acceptable, since the two exchanges differ in that.
    // The number goes into the message: a status of 500 on submitting gives "Сервер не принял
    // разбор (500)".
    if (!statusTaken)
        throw ApiError(failed.arg(resp.status));
    const QJsonValue root = parseBody(resp.body);
    if (!root.isObject())
        throw ApiError(failed.arg(resp.status));
    const QJsonObject o = root.toObject();
    // An answer without "ok" counts as a refusal. The service's own "error" text is preferred, and
    // the caller's wording fills in when there is none.
    if (!Read::boolean(o, "ok"))
        throw ApiError(Read::text(o, "error").value_or(refused));
    return o;
}

} // namespace

QCoro::Task<AdvicePrompt> advicePrompt(QString clientId, QString token)
{
    // Sent with plain send so that the status reaches adviceAnswer, which words the failure for
    // this exchange.
    const Response resp = co_await send(request(clientPath(clientId, QStringLiteral("/ai-advice/prompt")), token));
    const QJsonObject o = adviceAnswer(resp, resp.status == 200, QStringLiteral("Не удалось получить задание (%1)"),
                                       QStringLiteral("Разбор сейчас не нужен"));
    co_return AdvicePrompt{Read::textOr(o, "system"), Read::textOr(o, "user")};
}

QCoro::Task<QJsonObject> adviceLocalSubmit(QString clientId, QString answer, QString model, QString token)
{
    requireId(clientId, "Не указан клиент");
    const QJsonObject body{{QStringLiteral("answer"), answer}, {QStringLiteral("model"), model}};
    const Response resp =
        co_await send(jsonRequest(clientPath(clientId, QStringLiteral("/ai-advice/local")), "POST", body, token));
    // Both 200 and 201 are accepted here, while the prompt takes 200 alone. The whole answer
    // object is returned, "ok" included.
    co_return adviceAnswer(resp, resp.status == 200 || resp.status == 201, QStringLiteral("Сервер не принял разбор (%1)"),
                           QStringLiteral("Разбор не прошёл проверку"));
}

} // namespace Api
