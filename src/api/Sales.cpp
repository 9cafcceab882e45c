/*
 * Fetches the paid deals, unpaid items and bonus figures of the sales service and maps their JSON
 * to records. Payments come page by page: each answer is mapped off the calling thread, read in
 * place through fixed key tables, and the number of elements received decides whether another page
 * is asked for. Unpaid items come in one request and are read from a JSON object tree, though
 * their chat excerpts pass through the same mapping as those of payments. An element lacking its
 * identifying texts is dropped, while most other gaps get a default. Where a record pool is given,
 * the mapped records are handed to it before they are returned.
 */
#include "api/Sales.h"

#include "api/Members.h"
#include "api/OffThread.h"
#include "api/Readers.h"
#include "base/Numbers.h"
#include "records/RecordPool.h"

#include <QJsonArray>
#include <string>
#include <vector>


namespace Api {

namespace {

using Models::AdminChatPreview;
using Models::AdminChatPreviewMessage;
using Models::AdminPayment;
using Models::AdminUnpaidItem;

// The key count is a template argument, so a new field needs both the name and the count changed;
// the names stand in alphabetical order. Indexing the table with a name gives the position used to
// look the value up in the fields read.
constexpr Read::MemberKeys<9> kPreviewKeys{{"at", "author", "authorSub", "channel", "id", "out", "status", "text",
                                            "type"}};

// Short texts that repeat through a page (a message's channel, type, status,
// author) are made once and shared by every message that carries them.
class SharedTexts {
public:
    // Looks the raw bytes up before making a QString, so a repeated text costs a short linear
    // search instead of a conversion. Values without plain text, and texts longer than the limit,
    // go through Read::text and are not remembered.
    std::optional<QString> text(Json::Value v)
    {
        std::string_view bytes;
        if (!v.plainText(&bytes) || bytes.size() > kLongest)
            return Read::text(v);
        for (const auto &[seen, text] : m_seen)
            if (seen == bytes)
                return text;
        QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        // Once 32 texts are held, a new one is still returned but not stored. This keeps the
        // search at 32 comparisons or fewer even when the values of a page hardly repeat.
        if (m_seen.size() < kKept)
            m_seen.emplace_back(std::string(bytes), text);
        return text;
    }

private:
    // Counted in UTF-8 bytes, not letters: a Cyrillic text of 16 letters takes 32 bytes and is
    // still shared, one of 17 is not.
    static constexpr std::size_t kLongest = 32;
    static constexpr std::size_t kKept = 32;
    // Each key owns a copy of its bytes, so an entry does not depend on the document it was read
    // from. The QString is implicitly shared, so returning it copies no characters.
    std::vector<std::pair<std::string, QString>> m_seen;
};

// A message without a text is dropped; every other field may be missing and then gets a default or
// stays absent.
std::optional<AdminChatPreviewMessage> previewMessage(Json::Value o, SharedTexts &shared)
{
    const Read::Fields m(o, kPreviewKeys);
    auto text = Read::text(m[kPreviewKeys["text"]]);
    if (!text)
        return std::nullopt;
    AdminChatPreviewMessage msg;
    // A message without its own id gets a fresh one, so such a message has a different id after
    // each mapping.
    if (auto id = Read::text(m[kPreviewKeys["id"]]))
        msg.id = std::move(*id);
    else
        msg.id = newRowId();
    const Json::Value out = m[kPreviewKeys["out"]];
    // Accepts a Boolean or a number: true and 1 give true, 0 gives false. Any other kind, such as
    // the text "true" or a missing value, gives false.
    msg.out = out.isBool() ? out.toBool() : (out.isDouble() && out.toDouble() != 0.0);
    msg.channel = shared.text(m[kPreviewKeys["channel"]]).value_or(QString());
    msg.type = shared.text(m[kPreviewKeys["type"]]).value_or(QStringLiteral("text"));
    msg.text = std::move(*text);
    msg.at = Read::timestampOrNow(m[kPreviewKeys["at"]]);
    msg.author = shared.text(m[kPreviewKeys["author"]]);
    msg.authorSub = shared.text(m[kPreviewKeys["authorSub"]]);
    msg.status = shared.text(m[kPreviewKeys["status"]]);
    return msg;
}

std::optional<AdminChatPreview> previewOf(Json::Value value, SharedTexts &shared)
{
    if (!value.isObject())
        return std::nullopt;
    Json::Value messages;
    Json::Value total;
    // One pass picks out both members. If a key occurs twice the later value wins, and a missing
    // one leaves its default Json::Value for the readers below.
    for (Json::Members m(value); m.next();) {
        if (m.keyIs("messages"))
            messages = m.value();
        else if (m.keyIs("total"))
            total = m.value();
    }
    AdminChatPreview p;
    // Only a list of objects is read; the list holds just the messages kept.
    const QList<Json::Value> items = Read::objects(messages);
    for (const Json::Value &item : items)
        if (auto message = previewMessage(item, shared))
            p.messages.append(std::move(*message));
    p.messages.squeeze();
    // A numeric total is cut to a whole number, so 12.9 becomes 12. Without one the kept messages
    // are counted: three received, one of them without text, gives 2.
    if (const auto n = Read::jsonNumber(total))
        p.total = Lumera::truncToInt64(*n);
    else
        p.total = p.messages.size();
    return p;
}

// Members of a nested object that may be missing or of another kind.
struct Nested {
    // Empty when the value was not an object. Every lookup then yields Undefined, so callers can
    // read nested fields without first checking that the parent exists.
    std::optional<QJsonObject> object;
    explicit Nested(const QJsonValue &v) : object(Read::object(v)) {}
    QJsonValue at(const char *key) const
    {
        return object ? object->value(QLatin1String(key)) : QJsonValue(QJsonValue::Undefined);
    }
    std::optional<QString> text(const char *key) const { return Read::text(at(key)); }
    std::optional<QDateTime> timestamp(const char *key) const { return Read::timestamp(at(key)); }
    bool boolean(const char *key) const { return Read::boolean(at(key)); }
    std::optional<double> jsonNumber(const char *key) const { return Read::jsonNumber(at(key)); }
};

} // namespace

// Entry for callers holding a QJsonValue: the object is turned into a document so that previewOf
// can read it. Texts are shared only within this one preview.
std::optional<AdminChatPreview> chatPreview(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const Json::Document doc = Json::Document::of(value.toObject());
    SharedTexts shared;
    return previewOf(doc.root(), shared);
}

namespace Sales {

// The order of the tests is the rule: the three named payment services win over everything else,
// whatever the amounts. So "bonus" with "lava_pay" gives "lava". Bonus and deposit count only when
// no cash was paid: "wallet" with cash 0 gives "deposit", but with cash 500 it falls to the last
// line and gives "wallet".
std::optional<QString> provider(const QStringList &methods, double cashAmount, double depositAmount)
{
    const auto has = [&](const char *a, const char *b) {
        return methods.contains(QLatin1String(a)) || methods.contains(QLatin1String(b));
    };
    if (has("tbank_pay", "tbank"))
        return QStringLiteral("tbank");
    if (has("lava_pay", "lava"))
        return QStringLiteral("lava");
    if (has("prodamus_pay", "prodamus"))
        return QStringLiteral("prodamus");
    if (cashAmount == 0) {
        if (methods.contains(QLatin1String("bonus")))
            return QStringLiteral("bonus");
        if (methods.contains(QLatin1String("wallet")) || depositAmount > 0)
            return QStringLiteral("deposit");
    }
    // Must stay after the zero-cash block: a payment with no methods but a deposit of 300 and no
    // cash is still "deposit". Only what remains without a method has no provider.
    if (methods.isEmpty())
        return std::nullopt;
    return methods.first();
}

constexpr Read::MemberKeys<20> kPaymentKeys{{"avatarUrl", "bonusAmount", "cashAmount", "chat", "clientEmail",
                                             "clientId", "clientName", "clientPhone", "dealCreatedAt", "dealId",
                                             "depositAmount", "id", "isNewClient", "items", "ltv", "methods",
                                             "paidAt", "paymentCount", "price", "tgBook"}};

namespace {

constexpr Read::MemberKeys<1> kPositionKeys{{"title"}};

// Maps one element for both the single-payment and the page reader. The caller owns `shared`,
// which lets a whole page use one set of repeated texts.
std::optional<AdminPayment> paymentOf(const Read::Fields<20> &m, SharedTexts &shared)
{
    constexpr const auto &k = kPaymentKeys;
    // The payment's own id is preferred and the deal's id stands in for it; with neither there is
    // nothing to identify the record by, so it is dropped.
    auto id = Read::text(m[k["id"]]);
    if (!id)
        id = Read::text(m[k["dealId"]]);
    if (!id)
        return std::nullopt;
    AdminPayment p;
    p.id = std::move(*id);
    // Cash fills both the amount and the original amount, as the currency is fixed to RUB here and
    // no conversion takes place.
    const double cash = Read::number(m[k["cashAmount"]]);
    p.amount = cash;
    p.currency = QStringLiteral("RUB");
    p.originalAmount = cash;
    // The payment time falls back to the deal's creation time, and only then to the present
    // moment.
    if (auto paid = Read::timestamp(m[k["paidAt"]]))
        p.createdAt = *paid;
    else
        p.createdAt = Read::timestampOrNow(m[k["dealCreatedAt"]]);
    p.status = QStringLiteral("paid");
    // Has to be set before the next line, which passes it to provider().
    p.depositAmount = Read::number(m[k["depositAmount"]]);
    p.provider = provider(Read::texts(m[k["methods"]]).value_or(QStringList()), cash, p.depositAmount);
    p.clientId = Read::nonEmptyText(m[k["clientId"]]);
    p.clientPhone = Read::nonEmptyText(m[k["clientPhone"]]);
    p.clientEmail = Read::nonEmptyText(m[k["clientEmail"]]);
    // The shown name falls back to the email, then the phone, then a fixed label, so it is never
    // left unset. Email and phone must be read before this; they are copied rather than moved
    // because their own fields keep them.
    if (auto name = Read::nonEmptyText(m[k["clientName"]]))
        p.clientName = std::move(*name);
    else if (p.clientEmail)
        p.clientName = *p.clientEmail;
    else if (p.clientPhone)
        p.clientName = *p.clientPhone;
    else
        p.clientName = QStringLiteral("Без имени");
    // Positions without a text title are skipped. One title is used as it is, two become "A + B",
    // and with none the course title keeps its default.
    QStringList titles;
    for (const Json::Value &position : Read::objects(m[k["items"]]))
        if (auto title = Read::text(Read::Fields(position, kPositionKeys)[kPositionKeys["title"]]))
            titles.append(std::move(*title));
    if (titles.size() == 1)
        p.courseTitle = std::move(titles.first());
    else if (!titles.isEmpty())
        p.courseTitle = titles.join(QStringLiteral(" + "));
    p.isNewClient = Read::boolean(m[k["isNewClient"]]);
    p.ltv = Read::number(m[k["ltv"]]);
    p.tgBook = Read::text(m[k["tgBook"]]);
    p.price = Read::number(m[k["price"]]);
    p.bonusAmount = Read::number(m[k["bonusAmount"]]);
    p.paymentCount = Read::integer(m[k["paymentCount"]]);
    p.avatarUrl = Read::nonEmptyText(m[k["avatarUrl"]]);
    p.chat = previewOf(m[k["chat"]], shared);
    return p;
}

} // namespace

std::optional<AdminPayment> payment(const QJsonObject &o)
{
    const Json::Document doc = Json::Document::of(o);
    SharedTexts shared;
    return paymentOf(Read::Fields(doc.root(), kPaymentKeys), shared);
}

constexpr Read::MemberKeys<30> kUnpaidKeys{{"amount", "avatarUrl", "channel", "chat", "checkin", "clientId",
                                            "clientName", "createdAt", "currency", "deviceOs", "deviceType", "email",
                                            "geoCity", "geoCountry", "id", "intentNumber", "ip", "isReturning", "ltv",
                                            "number", "paid", "phone", "product", "provider", "reason",
                                            "reasonMessage", "recovery", "source", "status", "tarvel"}};

// All three texts are checked before anything is filled in, so a rejected item costs no further
// reading.
std::optional<AdminUnpaidItem> unpaidItem(const QJsonObject &o)
{
    constexpr const auto &k = kUnpaidKeys;
    const Read::Members m(o, k);
    auto id = Read::text(m[k["id"]]);
    auto source = Read::text(m[k["source"]]);
    auto clientName = Read::text(m[k["clientName"]]);
    if (!id || !source || !clientName)
        return std::nullopt;
    AdminUnpaidItem u;
    // The source is part of the id, which keeps equal ids from different sources apart: source "a"
    // and id "7" give "a:7". This must come before the next line moves the source away.
    u.id = *source + QLatin1Char(':') + *id;
    u.source = std::move(*source);
    u.number = Read::text(m[k["number"]]);
    u.clientName = std::move(*clientName);
    u.clientId = Read::text(m[k["clientId"]]);
    u.phone = Read::text(m[k["phone"]]);
    u.email = Read::text(m[k["email"]]);
    u.amount = Read::optNumber(m[k["amount"]]);
    u.currency = Read::text(m[k["currency"]]).value_or(QStringLiteral("RUB"));
    u.product = Read::text(m[k["product"]]);
    // Read before isReturning, whose fallback depends on it. A missing flag with an ltv of 900
    // gives true, but an explicit false is kept whatever the ltv.
    u.ltv = Read::optNumber(m[k["ltv"]]).value_or(0);
    u.isReturning = Read::optBoolean(m[k["isReturning"]]).value_or(u.ltv > 0);
    u.status = Read::text(m[k["status"]]).value_or(QString());
    u.createdAt = Read::timestampOrNow(m[k["createdAt"]]);
    u.reason = Read::text(m[k["reason"]]);
    u.reasonMessage = Read::text(m[k["reasonMessage"]]);
    u.provider = Read::text(m[k["provider"]]);
    u.channel = Read::text(m[k["channel"]]);

    // When "recovery" is missing or not an object, the fields read from it simply come out absent.
    const Nested recovery(m[k["recovery"]]);
    u.recoveryInstance = recovery.text("instance");
    u.recoverySentAt = recovery.timestamp("sentAt");
    u.recoveryStatus = recovery.text("status");
    u.recoveryFailureReason = recovery.text("failureReason");
    u.recoveryThreadId = std::nullopt; // this feed does not name the robot's dialog

    u.ip = Read::text(m[k["ip"]]);
    u.geoCity = Read::text(m[k["geoCity"]]);
    u.geoCountry = Read::text(m[k["geoCountry"]]);
    u.deviceOs = Read::text(m[k["deviceOs"]]);
    u.deviceType = Read::text(m[k["deviceType"]]);

    const Nested checkin(m[k["checkin"]]);
    u.checkinEnteredApp = checkin.boolean("enteredApp");
    // Fractions are cut off, so 10.7 points become 10; a missing number counts as 0.
    u.checkinBonusPoints = Lumera::truncToInt64(checkin.jsonNumber("bonusPoints").value_or(0));
    u.checkinAccessGranted = checkin.boolean("accessGranted");
    u.checkinEmailSent = checkin.boolean("emailSent");
    u.checkinLoginAt = checkin.timestamp("loginAt");
    u.checkinLoginMethod = checkin.text("loginMethod");
    u.checkinDeviceType = checkin.text("deviceType");
    u.checkinDeviceName = checkin.text("deviceName");

    const Nested tarvel(m[k["tarvel"]]);
    u.tarvelInstance = tarvel.text("instance");
    u.tarvelSentAt = tarvel.timestamp("sentAt");
    // The state is under "deliveryStatus" here, unlike "status" in the recovery object.
    u.tarvelStatus = tarvel.text("deliveryStatus");
    u.tarvelFailureReason = tarvel.text("failureReason");

    u.avatarUrl = Read::nonEmptyText(m[k["avatarUrl"]]);
    u.chat = chatPreview(m[k["chat"]]);

    const Nested paid(m[k["paid"]]);
    u.paidDealNumber = Read::nonEmptyText(paid.at("dealNumber"));
    u.paidAmount = paid.jsonNumber("amount");
    // Becomes "RUB" even when there is no "paid" object, so it cannot tell whether the item was
    // paid; the amount or time can.
    u.paidCurrency = paid.text("currency").value_or(QStringLiteral("RUB"));
    u.paidAt = paid.timestamp("at");
    u.intentNumber = Read::nonEmptyText(m[k["intentNumber"]]);
    return u;
}

PaymentsPage paymentsPage(const QByteArray &body)
{
    // Read in place from the bytes: no tree of the answer is made.
    const std::optional<Json::Document> doc = Read::answerDocument(body);
    // An empty page has received 0, which payments() takes as the end of the feed.
    if (!doc)
        return {};
    const Json::Value items = Read::member(doc->root(), "items");
    PaymentsPage page;
    SharedTexts shared;
    // Only a list of objects is read (anything else reads as no payments).
    for (Json::Elements e(items); e.next();) {
        // A single element that is not an object discards the whole page, including payments
        // already mapped, and the received count of 0 then stops the paging.
        if (!e.value().isObject())
            return {};
        // Counted before mapping, so dropped elements do not make a full page look like the last:
        // 200 elements with 3 dropped give 197 payments but still 200 received.
        ++page.received;
        const Read::Fields m(e.value(), kPaymentKeys);
        // Reading the fields has already found where the element ends, so the iterator jumps there
        // instead of going over the element again.
        e.skipTo(m.end());
        if (auto p = paymentOf(m, shared))
            page.payments.append(std::move(*p));
    }
    return page;
}

QList<AdminUnpaidItem> unpaidItems(const QByteArray &body)
{
    const QJsonObject root = parseObject(body);
    QList<AdminUnpaidItem> out;
    for (const QJsonObject &item : Read::objects(root, "items"))
        if (auto u = unpaidItem(item))
            out.append(std::move(*u));
    return out;
}

} // namespace Sales

namespace {

// Runs on the worker as one step, so the pool's sharing is done there too, before the page returns
// to the coroutine.
Sales::PaymentsPage pooledPaymentsPage(const QByteArray &body, const std::shared_ptr<Records::RecordPool> &pool)
{
    Sales::PaymentsPage page = Sales::paymentsPage(body);
    if (pool)
        pool->share(page.payments);
    return page;
}

} // namespace

// The parameters are taken by value because the coroutine outlives the caller's expression:
// references could dangle after the first suspension.
QCoro::Task<QList<Models::AdminPayment>> payments(QString token, std::optional<QString> dateFrom,
                                                  std::optional<QString> dateTo, Cancellation cancel,
                                                  std::shared_ptr<Records::RecordPool> pool)
{
    QList<AdminPayment> out;
    // At most 20 pages of 200, so 4000 elements; a longer period ends there without an error,
    // keeping the newest.
    for (int page = 1; page <= Sales::kMaxPages; ++page) {
        QueryItems query{
            {QStringLiteral("page"), QString::number(page)},
            {QStringLiteral("pageSize"), QString::number(Sales::kPageSize)},
            {QStringLiteral("orderBy"), QStringLiteral("paidAt")},
            {QStringLiteral("orderDirection"), QStringLiteral("desc")},
        };
        if (dateFrom)
            query.append({QStringLiteral("dateFrom"), *dateFrom});
        if (dateTo)
            query.append({QStringLiteral("dateTo"), *dateTo});
        Request r = request(withQuery(QStringLiteral("/api/admin/sales/deals"), query), token);
        r.cancel = cancel;
        // A page holds thousands of payments: it is received and read on the
        // network thread and mapped on a worker, which takes the bytes over.
        Response resp = co_await receive(std::move(r));
        ensureOK(resp);
        // The body is moved out, so `resp` must not be read for it after this line. The pool
        // pointer is copied because later pages need it again.
        auto mapping = mapOffThread(&pooledPaymentsPage, std::move(resp.body), pool);
        Sales::PaymentsPage mapped = co_await mapping;
        out.append(std::move(mapped.payments));
        // A short page is the last one. With 450 deals the third page brings 50 and ends the loop;
        // with exactly 400 a third request is needed, which brings none.
        if (mapped.received < Sales::kPageSize)
            break;
    }
    // The list is kept for the session: no room for more pages.
    out.squeeze();
    co_return out;
}

// One request with a limit of 500 and no paging, so items beyond that are not fetched. The mapping
// runs in this coroutine rather than through mapOffThread.
QCoro::Task<QList<Models::AdminUnpaidItem>> unpaid(QString token, std::shared_ptr<Records::RecordPool> pool)
{
    const Response resp = co_await send(
        request(QStringLiteral("/api/admin/unpaid?since=90d&source=all&limit=500&showFullJourney=true"), token));
    ensureOK(resp);
    QList<AdminUnpaidItem> items = Sales::unpaidItems(resp.body);
    if (pool)
        pool->share(items);
    co_return items;
}

QCoro::Task<BonusStats> bonusStats(QString token, std::optional<QString> dateFrom, std::optional<QString> dateTo)
{
    // An absent date is left out of the query altogether, while an empty one is sent as an empty
    // parameter.
    QueryItems query;
    if (dateFrom)
        query.append({QStringLiteral("dateFrom"), *dateFrom});
    if (dateTo)
        query.append({QStringLiteral("dateTo"), *dateTo});
    const Response resp =
        co_await send(request(withQuery(QStringLiteral("/api/admin/sales/bonus-stats"), query), token));
    ensureOK(resp);
    const QJsonObject root = parseObject(resp.body);
    BonusStats stats;
    stats.accrued = Read::number(root, "accrued");
    stats.spent = Read::number(root, "spent");
    stats.accruedCount = Read::integer(root, "accruedCount");
    stats.spentCount = Read::integer(root, "spentCount");
    co_return stats;
}

} // namespace Api
