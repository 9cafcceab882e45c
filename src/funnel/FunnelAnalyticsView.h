#pragma once

// The "Воронка" section: the sales-funnel analytics of a chosen period with
// its key figures, funnel, daily chart and offers table.

#include "funnel/FunnelAnalytics.h"

#include <QWidget>
#include <optional>

class QGridLayout;
class QLabel;
class QVBoxLayout;
class Session;

namespace Ui {
class PeriodChipsRow;
class Spinner;
}

namespace Funnel {

class FunnelAnalyticsModel;
class KpiCard;
class OffersTable;

class FunnelAnalyticsView : public QWidget {
    Q_OBJECT
public:
    explicit FunnelAnalyticsView(Session &session, QWidget *parent = nullptr);

    FunnelAnalyticsModel &model() const { return *m_model; }
    Ui::PeriodChipsRow *chips() const { return m_chips; }
    QString subtitle() const;
    // What shows below the header: "spinner", "error", "data" or "nothing".
    QString state() const;
    QString errorShown() const;
    QList<KpiCard *> kpiCards() const;
    OffersTable *offers() const { return m_offers; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void layoutKpis();

    Session &m_session;
    FunnelAnalyticsModel *m_model;
    bool m_started = false;
    QLabel *m_subtitle;
    Ui::PeriodChipsRow *m_chips;
    Ui::Spinner *m_spinner;
    QLabel *m_error;
    QWidget *m_content;
    QVBoxLayout *m_contentColumn;
    QWidget *m_kpiHost = nullptr;
    QGridLayout *m_kpiGrid = nullptr;
    QList<KpiCard *> m_kpiCards;
    OffersTable *m_offers = nullptr;
    std::optional<Data0> m_lastAnswer;
};

} // namespace Funnel
