#pragma once

// The figures of the sales screens, as pure functions of the session's lists
// and the current moment (Moscow business days): the comparison with the
// 90-day average, today's leads and deals, the forecasts, the average-cheque
// grid, bonuses, products and the unpaid money.

#include "api/Sales.h"
#include "records/Payment.h"
#include "records/Unpaid.h"
#include "shell/SalesPeriods.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace Sales {

// "%+.0f%%" and friends in the C locale whatever the user's.
QString cFormat(const char *format, double value);

// ---- the comparison with the 90-day average ----
enum class DeltaTone { up, down, neutral };
struct DeltaLook {
    DeltaTone tone = DeltaTone::neutral;
    QString symbol; // "arrow.up.right", "arrow.down.right" or "minus"
    QString text;   // "+3%", "-0%"
    friend bool operator==(const DeltaLook &, const DeltaLook &) = default;
};
// Up at +3 and above, down at −3 and below, neutral in between.
DeltaLook deltaLook(double delta);

// ---- the revenue block ----
// Items of the unpaid list with source exactly "lead" created since Moscow midnight.
int todayLeadsCount(const QList<Models::AdminUnpaidItem> &unpaid, const QDateTime &now);
// Distinct clients (a missing client counts by the item's or payment's id) of
// today's deal items and today's successful payments of the chosen period.
int todayDealsCount(const QList<Models::AdminUnpaidItem> &unpaid, const QList<Models::AdminPayment> &payments,
                    const QDateTime &now);
// Rounded to the nearest whole number, halves away from zero (0 for non-finite values).
qint64 forecastCount(double value);

struct RevenueFigures {
    double dailyAverage = 0;          // 90-day sum / 90 when there was any payment
    SumCount today;
    std::optional<double> todayDelta; // percent, only with an average above 0
    SumCount month;
    double monthTarget = 0;           // dailyAverage × day of month
    std::optional<double> monthDelta;
    double forecastMonth = 0;
    double forecastYear = 0;
    qint64 forecastMonthCount = 0;
    qint64 forecastYearCount = 0;
};
RevenueFigures revenueFigures(const QList<Models::AdminPayment> &statsPayments, const QDateTime &now);
// The today card's tooltip: "отладка: сумма=… шт=… из … оплат за 90 дней".
QString todayDebugHint(const RevenueFigures &figures, qsizetype statsCount);
// "3 зацепок · 5 сделок"
QString leadsDealsText(int leads, int deals);

// ---- the average cheque and pace grid ----
// The stand-alone name of the current Moscow month ("ноябрь").
QString currentMonthName(const QDateTime &now);
// Whole roubles grouped like Style::rub, without the rouble sign.
QString moneyCell(double value);

enum class CellTone { brand, primary, secondary, netBlue };
struct GridCell {
    QString text;
    CellTone tone = CellTone::primary;
};
struct AvgCheckGrid {
    std::array<QString, 6> headers;
    std::array<QString, 6> rowLabels;
    std::array<std::array<GridCell, 6>, 6> cells; // [row][column]
};
AvgCheckGrid avgCheckGrid(const QList<Models::AdminPayment> &statsPayments, const QDateTime &now);

// ---- bonuses ----
struct BonusRow {
    QString label;
    QString today;
    QString month;
};
// "1 500 ₽ · 3 нач."
QString bonusCell(double amount, qint64 count);
std::array<BonusRow, 2> bonusRows(const Api::BonusStats &today, const Api::BonusStats &month);

// ---- products of today and this month ----
inline const QString kNoTitle = QStringLiteral("— без названия");
struct ProductStat {
    QString name;
    int todayCount = 0;
    double todaySum = 0;
    int monthCount = 0;
    double monthSum = 0;
    friend bool operator==(const ProductStat &, const ProductStat &) = default;
};
// Successful payments of the statistics list by product, the largest month sum first.
QList<ProductStat> productStatsTodayMonth(const QList<Models::AdminPayment> &statsPayments, const QDateTime &now);
// "—" without a payment today, else "2 · 3 000 ₽".
QString productTodayText(const ProductStat &stat);
QString productMonthText(const ProductStat &stat);

// ---- unpaid money ----
struct UnpaidPeriodStats {
    int todayCount = 0;
    double todaySum = 0;
    int monthCount = 0;
    double monthSum = 0;
    friend bool operator==(const UnpaidPeriodStats &, const UnpaidPeriodStats &) = default;
};
// Rouble items not closed by a payment, created today and this month.
UnpaidPeriodStats unpaidPeriodStats(const QList<Models::AdminUnpaidItem> &unpaid, const QDateTime &now);

// ---- the sales section ----
struct ProductRow {
    QString name;
    int count = 0;
    double sum = 0;
    friend bool operator==(const ProductRow &, const ProductRow &) = default;
};
// Successful payments of the chosen period by product, the largest sum first.
QList<ProductRow> productBreakdown(const QList<Models::AdminPayment> &payments);
struct SectionFigures {
    SumCount today;  // the session's todayPayments()
    SumCount period; // every payment of the period's list
};
SectionFigures sectionFigures(const QList<Models::AdminPayment> &payments, const QDateTime &now);
// "12 оплат"
QString paymentsCountText(int count);
// Rows × 30 + 40 points, at most 400.
int productTableHeight(int rows);

} // namespace Sales
