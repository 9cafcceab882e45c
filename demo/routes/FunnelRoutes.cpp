// The sales-funnel analytics of a period, derived from the sample school's
// own unpaid items and paid deals (each began as a lead), so that the key figures,
// the funnel, the daily chart and the offers agree with the other screens.
#include "Routes.h"
#include "School.h"
#include "SampleSchool.h"

#include <QJsonArray>
#include <QMap>
#include <QSet>

namespace Demo {

namespace {

// The numbers count events and the sets count distinct clients or client and product pairs. A
// client with two failed payments for one product adds 2 to leads but one entry to each lead set.
struct Figures {
    qint64 leads = 0, deals = 0, payments = 0, intents = 0;
    QSet<QString> leadClients, leadClientProducts, dealClients, dealClientProducts;
    double revenue = 0;
};

// Joins the titles of a sale's items, so a sale of A and B is counted as the offer "A + B", apart
// from the offers A and B.
QString titleOf(const QJsonObject &paidRow)
{
    QStringList titles;
    for (const QJsonValue &item : paidRow.value("items").toArray())
        titles.append(item.toObject().value("title").toString());
    return titles.join(QStringLiteral(" + "));
}

// One offer's share of the same counts, keyed by title in the map that count() fills.
struct Offer {
    qint64 leads = 0, deals = 0, payments = 0;
    double revenue = 0;
};

// Counts one range of days; fills the days and offers when asked.
Figures count(const SampleSchool &s, const QDate &from, const QDate &to, QMap<QDate, QJsonObject> *days = nullptr,
              QMap<QString, Offer> *offers = nullptr)
{
    // Each unpaid item adds a lead, and a deal too unless its source is "lead"; each paid row adds
    // a lead, a deal and a payment. So payments never exceed deals, and deals never exceed leads.
    Figures f;
    const auto inRange = [&](const QDate &d) { return d.isValid() && d >= from && d <= to; };
    // Gives null when no daily rows were asked for, and bump then does nothing, so the loops need
    // no checks of their own.
    const auto dayRow = [&](const QDate &d) -> QJsonObject * { return days ? &(*days)[d] : nullptr; };
    // A key not yet in the row reads as 0, so the first addition works on an empty row as well.
    const auto bump = [](QJsonObject *row, const char *key, double by) {
        if (row)
            row->insert(QLatin1String(key), row->value(QLatin1String(key)).toDouble() + by);
    };
    for (const QJsonObject &u : s.unpaid) {
        const QDate day = businessDay(u.value("createdAt"));
        if (!inRange(day))
            continue;
        const QString source = u.value("source").toString();
        const QString client = u.value("clientId").toString();
        const QString product = u.value("product").toString();
        // Every item began as a lead; deals and failed payments went on to an order.
        ++f.leads;
        f.leadClients.insert(client);
        f.leadClientProducts.insert(client + '|' + product);
        bump(dayRow(day), "leads", 1);
        if (offers)
            (*offers)[product].leads += 1;
        // Intents grow only here, for orders that remain unpaid; paid rows below add to deals but
        // not to intents.
        if (source != QLatin1String("lead")) {
            ++f.deals;
            ++f.intents;
            f.dealClients.insert(client);
            f.dealClientProducts.insert(client + '|' + product);
            bump(dayRow(day), "deals", 1);
            if (offers)
                (*offers)[product].deals += 1;
        }
    }
    // Paid rows are placed by the day of payment, so the lead and deal they stand for also fall on
    // that day.
    for (const QJsonObject &p : s.salesFeed) {
        const QDate day = businessDay(p.value("paidAt"));
        if (!inRange(day))
            continue;
        // Revenue is summed from the cash amount alone, for the period, the day and the offer
        // alike, so the three agree.
        const double cash = p.value("cashAmount").toDouble();
        const QString client = p.value("clientId").toString();
        const QString product = titleOf(p);
        ++f.payments;
        ++f.deals;
        ++f.leads;
        f.leadClients.insert(client);
        f.leadClientProducts.insert(client + '|' + product);
        bump(dayRow(day), "leads", 1);
        f.revenue += cash;
        f.dealClients.insert(client);
        f.dealClientProducts.insert(client + '|' + product);
        bump(dayRow(day), "payments", 1);
        bump(dayRow(day), "deals", 1);
        bump(dayRow(day), "revenue", cash);
        if (offers) {
            Offer &o = (*offers)[product];
            o.payments += 1;
            o.deals += 1;
            o.leads += 1;
            o.revenue += cash;
        }
    }
    return f;
}

QJsonObject kpi(double current, double previous)
{
    return QJsonObject{{"current", current}, {"previous", previous}};
}

// A percentage: 3 payments from 12 leads give 25. With no leads it is 0, which avoids dividing by
// zero.
double conversion(qint64 payments, qint64 leads)
{
    return leads > 0 ? double(payments) / double(leads) * 100 : 0;
}

void salesFunnel(Call &c)
{
    const SampleSchool &s = c.school.sample();
    // Today comes from the sample school's own clock, not the system's, so the default period
    // lines up with the sample data.
    const QDate today = businessDay(QJsonValue(s.now.toString(Qt::ISODate)));
    QDate to = QDate::fromString(c.query(QStringLiteral("dateTo")), QStringLiteral("yyyy-MM-dd"));
    QDate from = QDate::fromString(c.query(QStringLiteral("dateFrom")), QStringLiteral("yyyy-MM-dd"));
    // A missing or unreadable date is replaced, not refused. The start is derived from the end, so
    // the end must be settled first; 29 days back makes 30 days with both ends.
    if (!to.isValid())
        to = today;
    if (!from.isValid())
        from = to.addDays(-29);
    // Also reached when only dateFrom is given and it lies after today.
    if (from > to)
        return c.error(400, QStringLiteral("Неверный период"));
    // Both ends count, so 10 to 16 May is 7 days.
    const qint64 length = from.daysTo(to) + 1;

    // Every day gets a row of zeros beforehand, so days without events still appear in the chart.
    // QMap keeps them in date order.
    QMap<QDate, QJsonObject> days;
    for (QDate d = from; d <= to; d = d.addDays(1))
        days.insert(d, QJsonObject{{"leads", 0}, {"deals", 0}, {"payments", 0}, {"revenue", 0}});
    QMap<QString, Offer> offers;
    const Figures now = count(s, from, to, &days, &offers);
    // The previous period has the same length and ends the day before: for 10 to 16 May it is 3 to
    // 9 May. No maps are passed, so its events stay out of the chart and the offers.
    const Figures before = count(s, from.addDays(-length), from.addDays(-1));

    QJsonArray byDay;
    for (auto it = days.begin(); it != days.end(); ++it) {
        QJsonObject row = it.value();
        row.insert("date", it.key().toString(Qt::ISODate));
        byDay.append(row);
    }
    // Offers appear only if something happened in the current period, and come out sorted by title
    // because that is the map's key.
    QJsonArray byOffer;
    for (auto it = offers.begin(); it != offers.end(); ++it) {
        const Offer &o = it.value();
        // The average is revenue per payment, and 0 for an offer that has leads but no payments.
        byOffer.append(QJsonObject{{"title", it.key()},
                                   {"leads", o.leads},
                                   {"deals", o.deals},
                                   {"payments", o.payments},
                                   {"conversionRate", conversion(o.payments, o.leads)},
                                   {"avgCheck", o.payments > 0 ? o.revenue / double(o.payments) : 0.0},
                                   {"revenue", o.revenue}});
    }
    c.json(QJsonObject{
        {"kpi", QJsonObject{{"leadsTotal", kpi(now.leads, before.leads)},
                            {"leadsUnique", kpi(now.leadClients.size(), before.leadClients.size())},
                            {"intents", kpi(now.intents, before.intents)},
                            {"deals", kpi(now.deals, before.deals)},
                            {"payments", kpi(now.payments, before.payments)},
                            {"revenue", kpi(now.revenue, before.revenue)},
                            {"conversionRate", kpi(conversion(now.payments, now.leads),
                                                   conversion(before.payments, before.leads))}}},
        {"funnel", QJsonObject{{"leads", now.leads},
                               {"leadsUnique", now.leadClients.size()},
                               {"leadsUniqueProduct", now.leadClientProducts.size()},
                               {"deals", now.deals},
                               {"dealsUnique", now.dealClients.size()},
                               {"dealsUniqueProduct", now.dealClientProducts.size()},
                               {"payments", now.payments}}},
        {"byDay", byDay},
        {"byOffer", byOffer},
    });
}

} // namespace

void addFunnelRoutes(Router &router)
{
    router.staff("GET", QStringLiteral("/api/analytics/sales-funnel"), salesFunnel);
}

} // namespace Demo
