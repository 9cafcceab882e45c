// Deals (list, page, status, comments, payments) and the landing funnel of a period.
#include "Routes.h"
#include "SampleSchool.h"

#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace Demo {

namespace {

// A missing or non-numeric parameter gives the fallback and a number out of range is pulled to the
// nearest limit, so callers get a usable value and never an error: with limits 1 to 500 and
// fallback 50, "abc" gives 50 and "9999" gives 500.
int intParam(const Call &c, const QString &name, int fallback, int lo, int hi)
{
    bool ok = false;
    const int v = c.query(name).toInt(&ok);
    return std::clamp(ok ? v : fallback, lo, hi);
}

// The statuses a deal can be given.
const QStringList &dealStatuses()
{
    // Matching is exact and both "cancelled" and "canceled" are accepted. The spelling is stored
    // as sent, so the list's status filter treats them as two different statuses.
    static const QStringList statuses{
        "raw_leads", "leads",     "new",       "negotiations", "awaiting_payment", "pending",
        "open",      "paid",      "won",       "success",      "test",             "delivered",
        "completed", "cancelled", "canceled",  "lost",         "failed",           "refunded",
    };
    return statuses;
}

// A deal with no "items" yields an empty array, so the row still carries a list.
QJsonArray positionsOf(const QJsonObject &deal)
{
    QJsonArray out;
    for (const QJsonValue &v : deal.value("items").toArray())
        out.append(v);
    return out;
}

// Stored payments have one date, so a paid one repeats its creation time as "paidAt". Other
// payments pass through unchanged, with no such key added.
QJsonArray paymentsOf(const QJsonObject &deal)
{
    QJsonArray out;
    for (const QJsonValue &v : deal.value("payments").toArray()) {
        QJsonObject p = v.toObject();
        if (p.value("status").toString() == QLatin1String("paid"))
            p.insert("paidAt", p.value("createdAt"));
        out.append(p);
    }
    return out;
}

// The deal as the service's deal table gives it, with its positions,
// payments and client under the table's relation names.
QJsonObject dealRow(const QJsonObject &deal)
{
    QJsonObject row{
        {"id", deal.value("id")},
        {"dealNumber", deal.value("dealNumber")},
        {"status", deal.value("status")},
        {"createdAt", deal.value("createdAt")},
        {"updatedAt", deal.value("updatedAt")},
        {"clientId", deal.value("clientId")},
        {"discountAmount", deal.value("discountAmount")},
        {"originalAmount", deal.value("originalAmount")},
        {"amount", deal.value("totals").toObject().value("total")},
        {"DealItem", positionsOf(deal)},
        {"Payment", paymentsOf(deal)},
        {"User_Deal_clientIdToUser", deal.value("client")},
    };
    // A deal without a code gets no "discountCode" key at all.
    if (deal.contains("discountCode"))
        row.insert("discountCode", deal.value("discountCode"));
    return row;
}

// Renames "author" to "Author" for the reply while the stored comment keeps the lower-case key.
// Listing and adding both go through here, so a new comment comes back in the same shape as a
// listed one.
QJsonObject commentRow(const QJsonObject &comment)
{
    return QJsonObject{{"id", comment.value("id")},
                       {"text", comment.value("text")},
                       {"Author", comment.value("author")},
                       {"createdAt", comment.value("createdAt")}};
}

// Both ends are inclusive, so a single day has from equal to to. An invalid date belongs to no
// range.
struct DayRange {
    QDate from, to;
    bool contains(const QDate &d) const { return d.isValid() && d >= from && d <= to; }
};

// Days are cut by the date in the zone of moscowZone(), not by the UTC date, which can differ
// around midnight. An unknown or missing period gives nullopt, which salesFunnel answers with 400.
std::optional<DayRange> funnelRange(const QString &period)
{
    const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(moscowZone()).date();
    if (period == QLatin1String("today"))
        return DayRange{today, today};
    if (period == QLatin1String("yesterday"))
        return DayRange{today.addDays(-1), today.addDays(-1)};
    // Today is one of the counted days, hence 1 - days: "7d" starts six days back and covers seven
    // dates.
    for (int days : {7, 30, 90})
        if (period == QStringLiteral("%1d").arg(days))
            return DayRange{today.addDays(1 - days), today};
    return std::nullopt;
}

// ---- handlers

// The deals list; also serves the individual-support cohort's
// minAmount and createdFrom.
void listDeals(Call &c)
{
    SampleSchool &s = c.school.sample();
    const int page = intParam(c, QStringLiteral("page"), 1, 1, 1000000);
    const int pageSize = intParam(c, QStringLiteral("pageSize"), 50, 1, 500);
    const QString orderBy = c.query(QStringLiteral("orderBy"));
    // The list is never sorted here, it relies on the stored order by creation, so no other field
    // can be honoured. An empty orderBy is accepted.
    if (!orderBy.isEmpty() && orderBy != QLatin1String("createdAt"))
        return c.error(400, QStringLiteral("Сортировка возможна только по createdAt"));
    // Only the exact text "asc" turns the order round; anything else leaves the newest first.
    const bool ascending = c.query(QStringLiteral("orderDirection")) == QLatin1String("asc");
    const QString status = c.query(QStringLiteral("status"));
    // Missing or unreadable text becomes 0, which switches this filter off below.
    const double minAmount = c.query(QStringLiteral("minAmount")).toDouble();
    const QString createdFromText = c.query(QStringLiteral("createdFrom"));
    const QDate createdFrom = QDate::fromString(createdFromText, QStringLiteral("yyyy-MM-dd"));
    // A date that was given but can't be parsed is refused. An absent one leaves createdFrom
    // invalid, and the loop then skips that filter.
    if (!createdFromText.isEmpty() && !createdFrom.isValid())
        return c.error(400, QStringLiteral("Неверная дата: createdFrom"));

    // Holds pointers into s.deals to avoid copying every match, so the deals must not be added to
    // or removed while rows is in use.
    QList<const QJsonObject *> rows;
    for (const QJsonObject &deal : std::as_const(s.deals)) {
        if (!status.isEmpty() && deal.value("status").toString() != status)
            continue;
        if (minAmount > 0 && deal.value("totals").toObject().value("total").toDouble() < minAmount)
            continue;
        // Compares whole business days, so a deal created at any hour of createdFrom itself is
        // kept.
        if (createdFrom.isValid() && businessDay(deal.value("createdAt")) < createdFrom)
            continue;
        rows.append(&deal);
    }
    // Must come before paging, so that page 1 of an ascending list starts with the oldest match.
    if (ascending)
        std::reverse(rows.begin(), rows.end()); // kept newest first
    QJsonArray items;
    // Page 3 with a size of 50 starts at index 100 and ends at 149 or at the last row. A page past
    // the end gives an empty list, not an error.
    for (qsizetype i = qsizetype(page - 1) * pageSize; i < rows.size() && items.size() < pageSize; ++i)
        items.append(dealRow(*rows[i]));
    // The total counts all matches of the filters, not just this page, so the caller can work out
    // the number of pages.
    c.json(QJsonObject{{"items", items}, {"total", rows.size()}, {"page", page}, {"pageSize", pageSize}});
}

void deal(Call &c)
{
    const QJsonObject *deal = c.school.sample().deal(c.params.value(0));
    if (!deal)
        return c.error(404, QStringLiteral("Сделка не найдена"));
    c.json(QJsonObject{{"deal", dealRow(*deal)}, {"totals", deal->value("totals")}, {"client", deal->value("client")}});
}

// Any listed status may follow any other; no order of transitions is enforced. Payments and totals
// stay as they are, even when the status becomes "paid".
void setDealStatus(Call &c)
{
    QJsonObject *deal = c.school.sample().deal(c.params.value(0));
    if (!deal)
        return c.error(404, QStringLiteral("Сделка не найдена"));
    const QString status = c.body().value("status").toString();
    // A missing or non-text status reads as an empty string, which isn't in the list, so it's
    // refused here too.
    if (!dealStatuses().contains(status))
        return c.error(400, QStringLiteral("Неизвестный статус сделки"));
    deal->insert("status", status);
    deal->insert("updatedAt", iso(QDateTime::currentDateTimeUtc()));
    c.json(QJsonObject{{"ok", true}, {"id", deal->value("id")}, {"status", status}});
}

// Comments keep their stored order. addDealComment appends, so the latest one comes last.
void dealComments(Call &c)
{
    const QJsonObject *deal = c.school.sample().deal(c.params.value(0));
    if (!deal)
        return c.error(404, QStringLiteral("Сделка не найдена"));
    QJsonArray items;
    for (const QJsonValue &v : deal->value("comments").toArray())
        items.append(commentRow(v.toObject()));
    c.json(QJsonObject{{"items", items}});
}

void addDealComment(Call &c)
{
    SampleSchool &s = c.school.sample();
    QJsonObject *deal = s.deal(c.params.value(0));
    if (!deal)
        return c.error(404, QStringLiteral("Сделка не найдена"));
    const QString text = c.body().value("text").toString();
    // Trimming is only for this test: text of nothing but spaces is refused, while accepted text
    // is stored with its spaces.
    if (text.trimmed().isEmpty())
        return c.error(400, QStringLiteral("Комментарий не может быть пустым"));
    // The author is a copy of the user's details at this moment, not a reference to the user.
    const QJsonObject comment{
        {"id", s.newId(QStringLiteral("dc-"))},
        {"text", text},
        {"author", QJsonObject{{"id", c.user->id}, {"firstName", c.user->firstName},
                               {"lastName", c.user->lastName}, {"email", c.user->email}}},
        {"createdAt", iso(QDateTime::currentDateTimeUtc())},
    };
    // toArray() returns a separate array, so the extended one has to be inserted back or the new
    // comment would be lost.
    QJsonArray comments = deal->value("comments").toArray();
    comments.append(comment);
    deal->insert("comments", comments);
    c.json(QJsonObject{{"ok", true}, {"comment", commentRow(comment)}}, 201);
}

// The landing funnel of a period, counted from the school's own data.
void salesFunnel(Call &c)
{
    const auto range = funnelRange(c.query(QStringLiteral("period")));
    if (!range)
        return c.error(400, QStringLiteral("Неизвестный период"));
    SampleSchool &s = c.school.sample();
    qint64 deals = 0, payments = 0, failed = 0, leads = 0, cabinet = 0;
    for (const QJsonObject &deal : std::as_const(s.deals))
        if (range->contains(businessDay(deal.value("createdAt"))))
            ++deals;
    // Payments are counted by the day they were paid, so one may fall in the period while its deal
    // was created before it.
    for (const QJsonObject &row : std::as_const(s.salesFeed))
        if (range->contains(businessDay(row.value("paidAt"))))
            ++payments;
    // Only the sources "lead" and "payment_failed" are counted; an item with another source adds
    // to neither figure.
    for (const QJsonObject &item : std::as_const(s.unpaid)) {
        const QString source = item.value("source").toString();
        if (range->contains(businessDay(item.value("createdAt")))) {
            if (source == QLatin1String("lead"))
                ++leads;
            else if (source == QLatin1String("payment_failed"))
                ++failed;
        }
        // Kept outside the creation-date test on purpose of the count: a login inside the period
        // counts even when the item was created earlier.
        const QJsonObject checkin = item.value("checkin").toObject();
        if (checkin.value("enteredApp").toBool() && range->contains(businessDay(checkin.value("loginAt"))))
            ++cabinet;
    }
    // Every deal began as a lead; most payers open their cabinet; the
    // landing pages turn about one visitor in nine into a lead.
    leads += deals;
    // Estimates the payers' cabinet visits on top of the logins counted above, rounded to a whole
    // number: 12 payments add 8.
    cabinet += std::llround(payments * 0.7);
    // daysTo() gives 0 for a one-day range, so 1 is added to count both ends.
    const qint64 days = range->from.daysTo(range->to) + 1;
    // Uses leads after the deals were added. Ten leads over 7 days give 90 + 245 = 335 visits, and
    // a period with no leads still shows 35 a day.
    const qint64 visits = leads * 9 + 35 * days;
    double ltvSum = 0;
    int ltvCount = 0;
    // This average covers all clients whatever the period, and leaves out those with no positive
    // value so they don't pull it down.
    for (const QJsonObject &client : std::as_const(s.clients)) {
        const double ltv = client.value("ltv").toDouble();
        if (ltv > 0) {
            ltvSum += ltv;
            ++ltvCount;
        }
    }
    const QJsonObject total{{"visits", visits},     {"leads", leads},       {"deals", deals},
                            {"attempts", payments + failed}, {"payments", payments}, {"lkVisitors", cabinet}};
    c.json(QJsonObject{{"period", c.query(QStringLiteral("period"))},
                       {"dateFrom", range->from.toString(Qt::ISODate)},
                       {"dateTo", range->to.toString(Qt::ISODate)},
                       {"total", total},
                       {"ltv", ltvCount ? std::round(ltvSum / ltvCount) : 0.0}});
}

// A payment recorded by hand; a paid one counts toward the deal's totals,
// and a deal paid in full becomes "paid".
void addDealPayment(Call &c)
{
    SampleSchool &s = c.school.sample();
    QJsonObject *deal = s.deal(c.params.value(0));
    if (!deal)
        return c.error(404, QStringLiteral("Сделка не найдена"));
    const QJsonObject body = c.body();
    const QJsonValue amountValue = body.value("amount");
    const double amount = amountValue.toDouble();
    // isDouble() also refuses an amount sent as text, such as "500". All checks come before
    // newId() and the inserts, so a refused request changes nothing.
    if (!amountValue.isDouble() || !std::isfinite(amount) || amount <= 0)
        return c.error(400, QStringLiteral("Сумма должна быть больше нуля"));
    const QString method = body.value("method").toString();
    if (method.isEmpty())
        return c.error(400, QStringLiteral("Не указан способ оплаты"));
    // Only the exact text "paid" marks the payment as paid; any other or missing status is
    // recorded as pending.
    const bool paid = body.value("status").toString() == QLatin1String("paid");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QJsonObject payment{
        {"id", s.newId(QStringLiteral("pay-"))},
        {"amount", amount},
        {"currency", "RUB"},
        {"status", paid ? QStringLiteral("paid") : QStringLiteral("pending")},
        {"method", method},
        {"provider", "manual"},
        {"createdAt", iso(now)},
    };
    QJsonArray payments = deal->value("payments").toArray();
    payments.append(payment);
    deal->insert("payments", payments);
    // A pending payment is listed on the deal but leaves its totals and status alone.
    if (paid) {
        QJsonObject totals = deal->value("totals").toObject();
        const double total = totals.value("total").toDouble();
        const double sum = totals.value("paid").toDouble() + amount;
        totals.insert("paid", sum);
        // An overpaid deal owes nothing rather than a negative sum: total 10000 with 6000 paid and
        // 5000 added gives paid 11000 and outstanding 0.
        totals.insert("outstanding", std::max(0.0, total - sum));
        deal->insert("totals", totals);
        // Full payment replaces whatever status the deal had; a part payment keeps it.
        if (sum >= total)
            deal->insert("status", "paid");
    }
    deal->insert("updatedAt", iso(now));
    c.json(QJsonObject{{"ok", true}, {"payment", payment}}, 201);
}

} // namespace

// The handlers read the deal's id as path parameter 0, so ":id" has to stay the first placeholder
// in these paths.
void addDealRoutes(Router &router)
{
    router.staff("GET", QStringLiteral("/api/deals"), listDeals);
    router.staff("GET", QStringLiteral("/api/deals/:id"), deal);
    router.staff("PATCH", QStringLiteral("/api/deals/:id/status"), setDealStatus);
    router.staff("GET", QStringLiteral("/api/deals/:id/comments"), dealComments);
    router.staff("POST", QStringLiteral("/api/deals/:id/comments"), addDealComment);
    router.staff("POST", QStringLiteral("/api/deals/:id/payments"), addDealPayment);
    router.staff("GET", QStringLiteral("/api/landings-v2/sales-funnel"), salesFunnel);
}

} // namespace Demo
