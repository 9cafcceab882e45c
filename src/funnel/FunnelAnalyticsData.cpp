/*
 * Turns the service's JSON into a Data0 without reporting errors: what is missing or of the wrong
 * type becomes zero, is skipped or leaves a list empty. readData() takes the answer's four parts
 * independently, so a bad one does not spoil the others. The small readers above it handle single
 * values, and objectsOf() vets the lists.
 */
#include "funnel/FunnelAnalytics.h"

#include "base/MoscowTime.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

// The readers of the sales funnel answer (kept apart from the screen's model,
// so that they can be driven on their own).

namespace Funnel {

double numberOf(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    if (value.isDouble())
        return value.toDouble();
    // A number sent as a string, such as "12", ends here as 0, just like null or a missing key.
    return 0.0;
}

qint64 integerOf(const QJsonValue &value)
{
    // Truncation gives 12 for 12.9 and -3 for -3.7. The range test has to precede the cast,
    // because converting a double that doesn't fit the integer type is undefined behaviour.
    const double d = std::trunc(numberOf(value));
    // 2^63 is the first double outside the range; -2^63 is inside.
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
        return 0;
    return static_cast<qint64>(d);
}

std::optional<QDateTime> dayOf(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    // A time behind the date is cut off: "2024-05-07T10:30:00" reads as 7 May.
    const QString text = value.toString().left(10);
    // Strict: exactly four, two and two digits.
    if (text.size() != 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return std::nullopt;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // Digits in the right places don't make a date yet: "2024-02-30" passes the checks above and
    // is stopped here.
    if (!day.isValid())
        return std::nullopt;
    return Lumera::Msk::startOf(day);
}

namespace {

// Every element an object, or nothing at all.
std::optional<QList<QJsonObject>> objectsOf(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> out;
    for (const QJsonValue &v : value.toArray()) {
        // One element of another type rejects the whole list: an object followed by the number 5
        // gives nothing, not a list of one.
        if (!v.isObject())
            return std::nullopt;
        out.append(v.toObject());
    }
    return out;
}

} // namespace

Data0 readData(const QJsonValue &root)
{
    Data0 d;
    const QJsonObject o = root.toObject(); // an array reads as an empty object
    const QJsonValue kpi = o.value(QStringLiteral("kpi"));
    if (kpi.isObject()) {
        const QJsonObject k = kpi.toObject();
        for (auto it = k.begin(); it != k.end(); ++it) {
            // Unlike in the lists, an entry of the wrong type costs just itself here.
            if (!it.value().isObject())
                continue;
            const QJsonObject m = it.value().toObject();
            d.kpi.insert(it.key(), KpiValue{numberOf(m.value(QStringLiteral("current"))),
                                            numberOf(m.value(QStringLiteral("previous")))});
        }
    }
    // Without a funnel object the counts keep the zeros Data0 starts with.
    const QJsonValue funnel = o.value(QStringLiteral("funnel"));
    if (funnel.isObject()) {
        const QJsonObject f = funnel.toObject();
        d.funnelLeads = integerOf(f.value(QStringLiteral("leads")));
        d.funnelLeadsUnique = integerOf(f.value(QStringLiteral("leadsUnique")));
        d.funnelLeadsUniqueProduct = integerOf(f.value(QStringLiteral("leadsUniqueProduct")));
        d.funnelDeals = integerOf(f.value(QStringLiteral("deals")));
        d.funnelDealsUnique = integerOf(f.value(QStringLiteral("dealsUnique")));
        d.funnelDealsUniqueProduct = integerOf(f.value(QStringLiteral("dealsUniqueProduct")));
        d.funnelPayments = integerOf(f.value(QStringLiteral("payments")));
    }
    // A missing array and a rejected one both leave byDay empty. A row without a readable date is
    // dropped alone, while one with unreadable figures stays with zeros.
    if (const auto days = objectsOf(o.value(QStringLiteral("byDay")))) {
        for (const QJsonObject &e : *days) {
            const auto date = dayOf(e.value(QStringLiteral("date")));
            if (!date)
                continue;
            // Filled by position, so the order must match the fields of DayPoint; two swapped
            // counts would still compile.
            d.byDay.append(DayPoint{*date, integerOf(e.value(QStringLiteral("leads"))),
                                    integerOf(e.value(QStringLiteral("deals"))),
                                    integerOf(e.value(QStringLiteral("payments"))),
                                    numberOf(e.value(QStringLiteral("revenue")))});
        }
    }
    if (const auto offers = objectsOf(o.value(QStringLiteral("byOffer")))) {
        for (const QJsonObject &e : *offers) {
            const QJsonValue title = e.value(QStringLiteral("title"));
            // An empty title is still a string and keeps its row.
            if (!title.isString())
                continue;
            d.byOffer.append(OfferRow{title.toString(), integerOf(e.value(QStringLiteral("leads"))),
                                      integerOf(e.value(QStringLiteral("deals"))),
                                      integerOf(e.value(QStringLiteral("payments"))),
                                      numberOf(e.value(QStringLiteral("conversionRate"))),
                                      numberOf(e.value(QStringLiteral("avgCheck"))),
                                      numberOf(e.value(QStringLiteral("revenue")))});
        }
    }
    return d;
}

} // namespace Funnel
