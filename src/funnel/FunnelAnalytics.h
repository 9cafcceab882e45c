#pragma once

// The sales-funnel analytics of one period: the records of the service's
// answer, their strict reading (only JSON numbers count), the request, and
// the screen's model that loads it and keeps the last good answer.

#include "base/Error.h"
#include "shell/SalesPeriods.h"

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <optional>

class Session;

namespace Funnel {

struct KpiValue {
    double current = 0;
    double previous = 0;
    friend bool operator==(const KpiValue &, const KpiValue &) = default;
};

struct DayPoint {
    QDateTime date; // the start of that Moscow day
    qint64 leads = 0;
    qint64 deals = 0;
    qint64 payments = 0;
    double revenue = 0;
    friend bool operator==(const DayPoint &, const DayPoint &) = default;
};

struct OfferRow {
    QString title;
    qint64 leads = 0;
    qint64 deals = 0;
    qint64 payments = 0;
    double conversionRate = 0;
    double avgCheck = 0;
    double revenue = 0;
    friend bool operator==(const OfferRow &, const OfferRow &) = default;
};

struct Data0 {
    QMap<QString, KpiValue> kpi;
    qint64 funnelLeads = 0;
    qint64 funnelLeadsUnique = 0;
    qint64 funnelLeadsUniqueProduct = 0;
    qint64 funnelDeals = 0;
    qint64 funnelDealsUnique = 0;
    qint64 funnelDealsUniqueProduct = 0;
    qint64 funnelPayments = 0;
    QList<DayPoint> byDay;
    QList<OfferRow> byOffer;
    friend bool operator==(const Data0 &, const Data0 &) = default;
};

// Only JSON numbers count (true and false as 1 and 0); anything else is 0.
double numberOf(const QJsonValue &value);
// numberOf truncated toward zero; not finite or outside 64 bits gives 0.
qint64 integerOf(const QJsonValue &value);
// "yyyy-MM-dd" from the first ten characters, as the start of that Moscow day.
std::optional<QDateTime> dayOf(const QJsonValue &value);
// The whole answer; a top-level array reads as an empty object.
Data0 readData(const QJsonValue &root);

// GET /api/analytics/sales-funnel with the period's days. Throws
// Lumera::Error: "Ошибка сервера" for a bad status, the transport's or the
// parser's description otherwise.
QCoro::Task<Data0> fetchSalesFunnel(QString token, DayRange range);

// The screen's state: the period it shows, the last good answer, the load's
// progress and failure, and the offers table's sort.
class FunnelAnalyticsModel : public QObject {
    Q_OBJECT
public:
    explicit FunnelAnalyticsModel(Session &session, QObject *parent = nullptr);

    SalesPeriod period() const { return m_period; }
    const std::optional<Data0> &data() const { return m_data; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    QString sortField() const { return m_sortField; }
    bool sortAsc() const { return m_sortAsc; }

    // Stores the period and loads it (nothing when it is already shown).
    void selectPeriod(SalesPeriod period);
    void setSort(const QString &field, bool ascending);
    // Loads the current period. Only the latest load applies its answer: an
    // older one that ends later is dropped.
    QCoro::Task<void> load();

    static QColor primaryC() { return QColor(184, 11, 168); }
    static QColor secondaryC() { return QColor(61, 37, 137); }
    static QColor greenC() { return QColor(16, 185, 129); }

signals:
    void changed();

private:
    Session &m_session;
    SalesPeriod m_period = SalesPeriod::days30;
    std::optional<Data0> m_data;
    bool m_loading = true;
    std::optional<QString> m_errorText;
    QString m_sortField = QStringLiteral("revenue");
    bool m_sortAsc = false;
    quint64 m_generation = 0;
};

} // namespace Funnel
