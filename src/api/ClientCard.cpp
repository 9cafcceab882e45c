/*
 * Serves the client card: two reads, of external messages and of the bonus balance, and a set of
 * small writes for comments, tags, drafts and deal comments. The reads fetch through getChecked,
 * parse the body as an object and map it to plain values. The writes check their ids with
 * requireId first, then send through sendChecked or postJSON and return nothing. The coroutines
 * keep no state between calls and take their arguments by value, so the strings stay alive while a
 * request is awaited.
 */
#include "api/ClientCard.h"

#include "api/CrmRequests.h"
#include "api/Readers.h"

namespace Api {

using namespace CrmDetail;

namespace {

// Spaces (every Unicode space separator) and tabs; line breaks are not blank here.
bool isBlankChar(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// An empty text counts as blank, since the loop meets no character to reject. A text holding just
// a line break does not.
bool isBlank(const QString &text)
{
    for (const QChar c : text)
        if (!isBlankChar(c))
            return false;
    return true;
}

QString draftPath(const QString &draftId, const QString &action)
{
    return QStringLiteral("/api/crm/lead-follow-up/late-drafts/") + pathSegment(draftId) + QLatin1Char('/') + action;
}

} // namespace

QJsonObject nyufaApproveBody(const std::optional<QString> &text)
{
    QJsonObject body;
    // The optional is tested before it is dereferenced, and isBlank merely decides: " ok " is sent
    // with both its spaces.
    if (text && !isBlank(*text))
        body.insert(QStringLiteral("text"), *text);
    return body;
}

QCoro::Task<QList<QJsonObject>> externalMessages(QString clientId, int limit, QString token)
{
    const QString path = withQuery(QStringLiteral("/api/external-messages"),
                                   {{QStringLiteral("clientId"), clientId}, {QStringLiteral("limit"), QString::number(limit)}});
    const Response resp = co_await getChecked(path, token);
    const QJsonObject root = parseObject(resp.body, ScalarRoot::ParseError);
    // "messages" is used when it is an empty array or yields at least one object. A missing value,
    // a non-array or an array such as [1, 2] falls through to "items".
    const QJsonValue messages = root.value(QLatin1String("messages"));
    // An empty array is a list of objects too: it wins over "items".
    if (messages.isArray() && (messages.toArray().isEmpty() || !Read::objects(messages).isEmpty()))
        co_return Read::objects(messages);
    co_return Read::objects(root, "items");
}

QCoro::Task<ClientBonus> bonusBalance(QString clientId, QString token)
{
    const Response resp = co_await getChecked(QStringLiteral("/api/bonuses/admin/balance/") + pathSegment(clientId), token);
    const QJsonObject o = parseObject(resp.body, ScalarRoot::ParseError);
    // The three figures are read independently, so {"balance": 120} gives 120, 0 and 0 instead of
    // failing.
    co_return ClientBonus{Read::jsonNumber(o, "balance").value_or(0.0), Read::jsonNumber(o, "totalEarned").value_or(0.0),
                          Read::jsonNumber(o, "totalSpent").value_or(0.0)};
}

QCoro::Task<void> addClientComment(QString clientId, QString text, QString token)
{
    requireId(clientId, "Не указан клиент");
    Request r = jsonRequest(clientPath(clientId, QStringLiteral("/comments")), "POST",
                                     QJsonObject{{QStringLiteral("text"), text}}, token);
    co_await sendChecked(std::move(r));
}

QCoro::Task<void> addClientTag(QString clientId, QString tag, QString token)
{
    requireId(clientId, "Не указан клиент");
    Request r = jsonRequest(clientPath(clientId, QStringLiteral("/tags")), "POST",
                                     QJsonObject{{QStringLiteral("tag"), tag}}, token);
    co_await sendChecked(std::move(r));
}

QCoro::Task<void> removeClientTag(QString clientId, QString tag, QString token)
{
    requireId(clientId, "Не указан клиент");
    // The tag is a path segment of its own here, so an empty one would leave an address ending in
    // "/tags/" that names no tag.
    requireId(tag, "Не указан тег");
    Request r = request(clientPath(clientId, QStringLiteral("/tags/") + pathSegment(tag)), token);
    // The method has to be set before the move below, after which r must not be used.
    r.method = "DELETE";
    co_await sendChecked(std::move(r));
}

QCoro::Task<void> nyufaApprove(QString draftId, std::optional<QString> text, QString token)
{
    requireId(draftId, "Не выбран черновик");
    co_await postJSON(draftPath(draftId, QStringLiteral("approve")), nyufaApproveBody(text), token);
}

QCoro::Task<void> nyufaSkip(QString draftId, QString token)
{
    requireId(draftId, "Не выбран черновик");
    // The body is an empty object, the same as an approval without an edited text; the last path
    // segment alone tells the two actions apart.
    co_await postJSON(draftPath(draftId, QStringLiteral("skip")), QJsonObject(), token);
}

QCoro::Task<void> addDealComment(QString id, QString text, QString token)
{
    requireId(id, "Не указана сделка");
    const QJsonObject body{{QStringLiteral("text"), text}};
    co_await postJSON(QStringLiteral("/api/deals/") + pathSegment(id) + QStringLiteral("/comments"), body, token);
}

} // namespace Api
