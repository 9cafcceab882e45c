/*
 * Computes the figures and texts that the funnel cards and the pulse view show: formatted values,
 * changes, bar fractions, conversions, shares and the order of the offers. The functions keep no
 * state and work on their arguments alone, and the tables at the top fix the order of cards,
 * columns and periods. Divisors below 1 are caught here, so the widgets can use the results
 * without checks of their own.
 */
#include "funnel/FunnelLogic.h"

#include "base/Money.h"
#include "base/CFormat.h"

#include <algorithm>

namespace Funnel {

const std::array<KpiRow, 7> kKpiRows{{
    {"Зацепки всего", "leadsTotal", "number", "person.2"},
    {"Уник. клиенты", "leadsUnique", "number", "person.2"},
    {"Желание купить", "intents", "number", "hand.tap"},
    {"Сделки", "deals", "number", "briefcase"},
    {"Оплаты", "payments", "number", "creditcard"},
    {"Выручка", "revenue", "currency", "rublesign.circle"},
    {"Конверсия", "conversionRate", "percent", "percent"},
}};

// Each key must be one that sortValue() knows; "revenue" is served by its final return, as is an
// unknown key.
const std::array<SortHeader, 6> kSortHeaders{{
    {"Зацепки", "leads"},
    {"Сделки", "deals"},
    {"Оплаты", "payments"},
    {"Конверсия", "conversionRate"},
    {"Ср. чек", "avgCheck"},
    {"Выручка", "revenue"},
}};

const std::array<PulsePeriod, 5> kPulsePeriods{{
    {"Сегодня", "today"},
    {"Вчера", "yesterday"},
    {"7 дней", "7d"},
    {"30 дней", "30d"},
    {"90 дней", "90d"},
}};

QString percentText(double value)
{
    return Lumera::cFormat("%.1f%%", value);
}

QString kpiValueText(double current, const QString &kind)
{
    if (kind == QLatin1String("currency"))
        return Lumera::rub(current);
    if (kind == QLatin1String("percent"))
        return percentText(current);
    return Lumera::moneyNumber(current);
}

// A previous value of 0 can't be divided by: a positive current value then counts as +100.0%,
// anything else as +0.0%. A fall from 80 to 60 gives "-25.0%", its minus coming from the number
// format.
KpiChange kpiChange(double current, double previous)
{
    double change = 0;
    if (previous == 0)
        change = current > 0 ? 100 : 0;
    else
        change = (current - previous) / previous * 100;
    KpiChange out;
    out.rising = change >= 0;
    out.text = (out.rising ? QStringLiteral("+") : QString()) + Lumera::cFormat("%.1f", change)
        + QStringLiteral("% к пред. периоду");
    return out;
}

// 1 of 100 gives 0.01 and is raised to 0.04. There is no upper limit: 30 of 20 gives 1.5.
double barFraction(qint64 n, qint64 leads)
{
    if (leads < 1)
        return 0.04;
    return std::max(double(n) / double(leads), 0.04);
}

QString conversionCell(qint64 payments, qint64 divisor)
{
    if (divisor < 1)
        return QStringLiteral("—");
    return percentText(double(payments) / double(divisor) * 100);
}

namespace {

double sortValue(const OfferRow &row, const QString &field)
{
    if (field == QLatin1String("leads"))
        return double(row.leads);
    if (field == QLatin1String("deals"))
        return double(row.deals);
    if (field == QLatin1String("payments"))
        return double(row.payments);
    if (field == QLatin1String("conversionRate"))
        return row.conversionRate;
    if (field == QLatin1String("avgCheck"))
        return row.avgCheck;
    return row.revenue;
}

} // namespace

// Sorts a copy. Descending order swaps the comparison instead of reversing the list, so equal
// offers keep their incoming order in both directions.
QList<OfferRow> sortedOffers(const QList<OfferRow> &offers, const QString &field, bool ascending)
{
    QList<OfferRow> out = offers;
    std::stable_sort(out.begin(), out.end(), [&](const OfferRow &a, const OfferRow &b) {
        return ascending ? sortValue(a, field) < sortValue(b, field) : sortValue(a, field) > sortValue(b, field);
    });
    return out;
}

std::pair<QString, bool> toggledSort(const QString &currentField, bool currentAsc, const QString &clicked)
{
    if (clicked == currentField)
        return {currentField, !currentAsc};
    return {clicked, false};
}

// Looks the stage up by key, wherever it stands; without one the result is 0.
qint64 leadsOf(const Models::FunnelData &data)
{
    for (const Models::FunnelStage &s : data.stages)
        if (s.key == QLatin1String("leads"))
            return s.value;
    return 0;
}

double pulseConversion(const Models::FunnelData &data)
{
    if (data.stages.isEmpty() || data.stages.first().value < 1)
        return 0;
    return double(data.payments()) / double(data.stages.first().value) * 100;
}

// Visits read "100%" whatever their number. Another stage with 30 against a first stage of 200
// reads "15.0%".
QString stageShare(const Models::FunnelData &data, const Models::FunnelStage &stage)
{
    if (stage.key == QLatin1String("visits"))
        return QStringLiteral("100%");
    const qint64 first = data.stages.isEmpty() ? 0 : data.stages.first().value;
    const double share = first < 1 ? 0.0 : double(stage.value) / double(first) * 100;
    return percentText(share);
}

// At least 1, so that PulseView can divide by it.
qint64 pulseScale(const Models::FunnelData &data)
{
    qint64 largest = 0;
    for (const Models::FunnelStage &s : data.stages)
        largest = std::max<qint64>(largest, s.value);
    return largest < 1 ? 1 : largest;
}

} // namespace Funnel
