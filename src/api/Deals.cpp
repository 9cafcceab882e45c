/*
 * Calls the deals and sales-funnel endpoints and turns their JSON answers into plain records. A
 * read builds its path, goes through getChecked, which waits for the answer and checks its status,
 * and hands the body bytes to a mapping function in namespace Deals; setDealStatus sends its own
 * PATCH and maps nothing. The mapping keeps no state between calls. Missing members mostly fall
 * back to a default or an alternative member, so one incomplete row does not cost the rest of the
 * answer.
 */
#include "api/Deals.h"

#include "api/Readers.h"
#include "base/Numbers.h"

#include <QJsonDocument>
#include <algorithm>

namespace Api {

namespace {

// First and last name (those present, even when empty) joined by a space;
// else the e-mail; else "—".
QString personName(const QJsonObject &person)
{
    // Collecting the present parts first avoids a stray space: a person with just a firstName
    // "Anna" gives "Anna", not "Anna ".
    QStringList parts;
    for (const char *key : {"firstName", "lastName"})
        if (auto part = Read::text(person, key))
            parts.append(std::move(*part));
    QString name = parts.join(QLatin1Char(' '));
    if (!name.isEmpty())
        return name;
    return Read::text(person, "email").value_or(QStringLiteral("—"));
}

// A missing phone list and an empty one both give nullopt, so callers need not tell them apart.
std::optional<QString> firstPhone(const QJsonObject &person)
{
    const auto phones = Read::texts(person, "phones");
    if (!phones || phones->isEmpty())
        return std::nullopt;
    return phones->first();
}

// True for an empty array as well, since all_of holds on no elements; a single element that is not
// an object disqualifies the whole array. comments() relies on this to choose among the shapes of
// its answer.
bool isObjectList(const QJsonValue &v)
{
    if (!v.isArray())
        return false;
    const QJsonArray arr = v.toArray();
    return std::all_of(arr.begin(), arr.end(), [](const QJsonValue &e) { return e.isObject(); });
}

// Rows are told apart by id, so one that arrives without it gets a fresh id. Reading the same
// answer twice then gives two different ids, and the two records compare unequal.
QString idOrNew(const QJsonObject &o)
{
    if (auto id = Read::text(o, "id"))
        return std::move(*id);
    return newRowId();
}

DealListItem listItem(const QJsonObject &o)
{
    const QJsonObject client = Read::objectOrEmpty(o, "User_Deal_clientIdToUser");
    DealListItem d;
    d.id = Read::textOr(o, "id");
    d.dealNumber = Read::text(o, "dealNumber");
    d.status = Read::textOr(o, "status");
    d.createdAt = Read::timestamp(o, "createdAt");
    d.clientId = Read::text(client, "id");
    d.clientName = personName(client);
    d.clientPhone = firstPhone(client);
    QStringList titles;
    for (const QJsonObject &position : Read::objects(o, "DealItem")) {
        // The first title found wins, in the order productTitle, actualTitle, title. A position
        // with none of them adds nothing to the product text, but its price still counts below.
        std::optional<QString> title = Read::text(position, "productTitle");
        if (!title)
            title = Read::text(position, "actualTitle");
        if (!title)
            title = Read::text(position, "title");
        if (title)
            titles.append(std::move(*title));
        // A missing quantity counts as 1, and so does one below 1: price 500 with quantity 0 adds
        // 500, with quantity 3 it adds 1500.
        const double quantity = Read::jsonNumber(position, "quantity").value_or(1);
        d.amount += Read::number(position, "price") * std::max(quantity, 1.0);
    }
    d.product = titles.join(QStringLiteral(" + "));
    for (const QJsonObject &payment : Read::objects(o, "Payment")) {
        // The status is compared in lower case. Unpaid payments are skipped before paidMark is
        // extended, so a new pending payment leaves the mark as it was.
        const QString status = Read::textOr(payment, "status").toLower();
        if (status != QLatin1String("confirmed") && status != QLatin1String("paid"))
            continue;
        // An amount is in its payment's currency: only roubles add up here.
        const QString currency = Read::textOr(payment, "currency").trimmed();
        // The amount is read before the currency is judged because the mark below needs it in both
        // cases. A payment without a currency counts as roubles.
        const double amount = Read::number(payment, "amount");
        if (currency.isEmpty() || currency.compare(QLatin1String("RUB"), Qt::CaseInsensitive) == 0)
            d.paidAmount += amount;
        else
            d.paidInOtherCurrency = true;
        // Seventeen significant digits tell any two different doubles apart, so a small change of
        // amount still changes the mark. A paid payment "p1" of 1500 in RUB adds "p1|1500|RUB;".
        d.paidMark += Read::textOr(payment, "id") + QLatin1Char('|') + QString::number(amount, 'g', 17)
            + QLatin1Char('|') + currency + QLatin1Char(';');
    }
    return d;
}

DealDetailItem detailItem(const QJsonObject &o)
{
    DealDetailItem item;
    item.id = idOrNew(o);
    std::optional<QString> title = Read::text(o, "actualTitle");
    if (!title)
        title = Read::text(o, "title");
    item.title = title.value_or(QStringLiteral("—"));
    item.refType = Read::text(o, "refType");
    // Without a readable number the quantity keeps the struct's default of 1.
    if (const auto quantity = Read::jsonNumber(o, "quantity"))
        item.quantity = Lumera::truncToInt64(*quantity);
    item.price = Read::number(o, "price");
    return item;
}

DealPaymentRow paymentRow(const QJsonObject &o)
{
    DealPaymentRow p;
    p.id = idOrNew(o);
    p.amount = Read::number(o, "amount");
    // A missing currency becomes "RUB", in line with listItem, which counts such a payment as
    // roubles.
    p.currency = Read::text(o, "currency").value_or(QStringLiteral("RUB"));
    p.status = Read::textOr(o, "status");
    p.method = Read::text(o, "method");
    p.provider = Read::text(o, "provider");
    p.providerRef = Read::text(o, "providerRef");
    p.createdAt = Read::timestamp(o, "createdAt");
    return p;
}

DealComment comment(const QJsonObject &o)
{
    // The author may come under either spelling; the capitalised one wins. With neither,
    // personName gets an empty object and answers "—".
    std::optional<QJsonObject> author = Read::object(o, "Author");
    if (!author)
        author = Read::object(o, "author");
    DealComment c;
    c.id = idOrNew(o);
    c.text = Read::textOr(o, "text");
    c.authorName = personName(author.value_or(QJsonObject()));
    c.createdAt = Read::timestamp(o, "createdAt");
    return c;
}

// The parameters are taken by value because a coroutine outlives the caller's expression: copies
// in its frame stay valid across the wait. The status is checked before the body is handed out to
// be mapped.
QCoro::Task<QByteArray> getChecked(QString path, QString token)
{
    const Response resp = co_await send(request(path, token));
    ensureOK(resp);
    co_return resp.body;
}

QString dealPath(const QString &id)
{
    return QStringLiteral("/api/deals/") + segment(id);
}

} // namespace

namespace Deals {

DealsPage dealsPage(const QByteArray &body)
{
    const QJsonObject root = parseObject(body);
    DealsPage page;
    for (const QJsonObject &item : Read::objects(root, "items"))
        page.items.append(listItem(item));
    // Without a server count the total is the number of rows on this page, which says nothing
    // about further pages.
    if (const auto total = Read::jsonNumber(root, "total"))
        page.total = Lumera::truncToInt64(*total);
    else
        page.total = page.items.size();
    return page;
}

DealDetail detail(const QByteArray &body, const QString &askedId)
{
    const QJsonObject root = parseObject(body);
    const QJsonObject deal = Read::objectOrEmpty(root, "deal");
    const QJsonObject totals = Read::objectOrEmpty(root, "totals");
    // The client beside the deal is preferred; the one nested inside the deal is the fallback.
    // With neither, the empty person below yields the name "—" and no id.
    std::optional<QJsonObject> client = Read::object(root, "client");
    if (!client)
        client = Read::object(deal, "User_Deal_clientIdToUser");
    const QJsonObject person = client.value_or(QJsonObject());

    DealDetail d;
    // An answer without an id still yields a record carrying the id that was asked for.
    d.id = Read::text(deal, "id").value_or(askedId);
    d.dealNumber = Read::text(deal, "dealNumber");
    d.status = Read::textOr(deal, "status");
    d.createdAt = Read::timestamp(deal, "createdAt");
    d.updatedAt = Read::timestamp(deal, "updatedAt");
    d.discountCode = Read::text(deal, "discountCode");
    d.discountAmount = Read::number(deal, "discountAmount");
    d.originalAmount = Read::number(deal, "originalAmount");
    for (const QJsonObject &item : Read::objects(deal, "DealItem"))
        d.items.append(detailItem(item));
    for (const QJsonObject &payment : Read::objects(deal, "Payment"))
        d.payments.append(paymentRow(payment));
    // Newest first; undated ones last; ties keep the server's order.
    std::stable_sort(d.payments.begin(), d.payments.end(), [](const DealPaymentRow &a, const DealPaymentRow &b) {
        // Two undated payments compare false both ways, so they count as equal and stable_sort
        // keeps their order. Payments dated 3 May, undated, 5 May come out as 5 May, 3 May,
        // undated.
        if (!a.createdAt || !b.createdAt)
            return a.createdAt.has_value() && !b.createdAt.has_value();
        return *a.createdAt > *b.createdAt;
    });
    // These figures are the server's own; they are not recomputed from the items and payments
    // above.
    d.total = Read::number(totals, "total");
    d.paid = Read::number(totals, "paid");
    d.outstanding = Read::number(totals, "outstanding");
    d.clientId = Read::text(person, "id");
    d.clientName = personName(person);
    d.clientEmail = Read::text(person, "email");
    d.clientPhone = firstPhone(person);
    return d;
}

QList<DealComment> comments(const QByteArray &body)
{
    const QJsonValue root = parseBody(body);
    QJsonValue list;
    // Three shapes are accepted: a bare list, {"items": [...]} and {"comments": [...]}. An empty
    // "items" list still wins over "comments". With none of the shapes, list stays null.
    if (isObjectList(root)) {
        list = root;
    } else if (root.isObject()) {
        const QJsonObject o = root.toObject();
        const QJsonValue items = o.value(QLatin1String("items"));
        const QJsonValue comments = o.value(QLatin1String("comments"));
        if (isObjectList(items))
            list = items;
        else if (isObjectList(comments))
            list = comments;
    }
    QList<DealComment> out;
    for (const QJsonObject &o : Read::objects(list))
        out.append(comment(o));
    return out;
}

Models::FunnelData funnel(const QByteArray &body)
{
    const QJsonObject root = parseObject(body);
    const QJsonObject total = Read::objectOrEmpty(root, "total");
    // The key goes into the record and the member is the name looked up in the answer; they differ
    // for the last stage, "lk" against "lkVisitors". The table's order is the order of the stages
    // shown.
    struct Stage {
        const char *key;
        const char *label;
        const char *member;
    };
    static const Stage stages[] = {
        {"visits", "Посетители", "visits"},  {"leads", "Зацепки", "leads"},
        {"deals", "Сделки", "deals"},         {"attempts", "Попытки оплат", "attempts"},
        {"payments", "Оплаты", "payments"},   {"lk", "Зашёл в ЛК", "lkVisitors"},
    };
    Models::FunnelData data;
    for (const Stage &s : stages) {
        // A missing member counts as 0, so its stage stays in the list instead of shifting the
        // later ones.
        const int64_t value = Lumera::truncToInt64(Read::jsonNumber(total, s.member).value_or(0));
        data.stages.append(Models::FunnelStage{QString::fromLatin1(s.key), QString::fromUtf8(s.label), value});
    }
    data.ltv = Read::jsonNumber(root, "ltv").value_or(0);
    return data;
}

} // namespace Deals

QCoro::Task<DealsPage> deals(std::optional<QString> status, int64_t page, int64_t pageSize, QString token)
{
    // The order is asked of the server; dealsPage keeps the rows as they come and does not sort
    // them.
    QueryItems query{
        {QStringLiteral("page"), QString::number(page)},
        {QStringLiteral("pageSize"), QString::number(pageSize)},
        {QStringLiteral("orderBy"), QStringLiteral("createdAt")},
        {QStringLiteral("orderDirection"), QStringLiteral("desc")},
    };
    if (status && !status->isEmpty())
        query.append({QStringLiteral("status"), *status});
    const QByteArray body = co_await getChecked(withQuery(QStringLiteral("/api/deals"), query), token);
    co_return Deals::dealsPage(body);
}

QCoro::Task<DealDetail> deal(QString id, QString token)
{
    const QByteArray body = co_await getChecked(dealPath(id), token);
    co_return Deals::detail(body, id);
}

QCoro::Task<void> setDealStatus(QString id, QString status, QString token)
{
    // getChecked sends a plain request and returns a body, so this write builds its own: method,
    // content type and a compact JSON object.
    Request r = request(dealPath(id) + QStringLiteral("/status"), token);
    r.method = "PATCH";
    r.contentType = "application/json";
    r.body = QJsonDocument(QJsonObject{{QStringLiteral("status"), status}}).toJson(QJsonDocument::Compact);
    const Response resp = co_await send(std::move(r));
    ensureOK(resp);
}

QCoro::Task<QList<DealComment>> dealComments(QString id, QString token)
{
    const QByteArray body = co_await getChecked(dealPath(id) + QStringLiteral("/comments"), token);
    co_return Deals::comments(body);
}

QCoro::Task<Models::FunnelData> salesFunnel(QString period, QString baseline, QString token)
{
    const QueryItems query{{QStringLiteral("period"), period}, {QStringLiteral("baseline"), baseline}};
    const QByteArray body = co_await getChecked(withQuery(QStringLiteral("/api/landings-v2/sales-funnel"), query), token);
    co_return Deals::funnel(body);
}

} // namespace Api
