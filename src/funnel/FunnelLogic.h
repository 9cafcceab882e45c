#pragma once

// The texts and shapes of the funnel screens: key-figure values and their
// change against the previous period, the funnel's bar widths and
// conversions, the offers table's order, and the pulse's shares.

#include "funnel/FunnelAnalytics.h"
#include "records/Funnel.h"

#include <QColor>
#include <QList>
#include <QString>
#include <array>

namespace Funnel {

struct KpiRow {
    const char *title;
    const char *key;
    const char *kind; // "number", "currency", "percent"
    const char *icon;
};
extern const std::array<KpiRow, 7> kKpiRows;

// The value text of a key figure by its kind.
QString kpiValueText(double current, const QString &kind);
struct KpiChange {
    bool rising = true;
    QString text; // "+20.0% к пред. периоду"
    friend bool operator==(const KpiChange &, const KpiChange &) = default;
};
KpiChange kpiChange(double current, double previous);

// The bar width fraction of a funnel row: n / leads, at least 0.04.
double barFraction(qint64 n, qint64 leads);
// payments / divisor × 100 as "%.1f%%", "—" below 1.
QString conversionCell(qint64 payments, qint64 divisor);
// "%.1f%%" in the C locale.
QString percentText(double value);

struct SortHeader {
    const char *title;
    const char *key;
};
extern const std::array<SortHeader, 6> kSortHeaders;
// Stable; ascending or descending by the key's value ("revenue" for unknown keys).
QList<OfferRow> sortedOffers(const QList<OfferRow> &offers, const QString &field, bool ascending);
// A click on a header: the same key flips the direction, another starts descending.
std::pair<QString, bool> toggledSort(const QString &currentField, bool currentAsc, const QString &clicked);

// ---- the pulse ----
qint64 leadsOf(const Models::FunnelData &data);
// payments / the first stage × 100; 0 without a first stage of at least 1.
double pulseConversion(const Models::FunnelData &data);
// "100%" for visits, else v / first × 100 as "%.1f%%".
QString stageShare(const Models::FunnelData &data, const Models::FunnelStage &stage);
// The largest value, 1 when below 1 or none.
qint64 pulseScale(const Models::FunnelData &data);

struct PulsePeriod {
    const char *title;
    const char *value;
};
extern const std::array<PulsePeriod, 5> kPulsePeriods;

} // namespace Funnel
