#pragma once

// The "Роботы" section: the follow-up robot's console, one scrolling column
// of header, period chips, figures, tabs and the chosen tab's content. It
// loads when first shown, on its refresh button, on a new period and after a
// decision on a proposal.

#include <QWidget>

class Session;
class QScrollArea;

namespace Robot {

class RobotStore;
class RobotHeader;
class PeriodBar;
class KpiRow;
class TabsBar;
class CasesPane;
class LatePane;
class ConfigPane;
class AnalyticsPane;
class LogPane;

class RobotView : public QWidget {
    Q_OBJECT
public:
    explicit RobotView(Session &session, QWidget *parent = nullptr);

    RobotStore &store() { return *m_store; }
    RobotHeader *header() const { return m_header; }
    PeriodBar *periodBar() const { return m_periods; }
    KpiRow *kpiRow() const { return m_kpis; }
    TabsBar *tabsBar() const { return m_tabs; }
    CasesPane *casesPane() const { return m_cases; }
    LatePane *latePane() const { return m_late; }
    ConfigPane *configPane() const { return m_config; }
    AnalyticsPane *analyticsPane() const { return m_analytics; }
    LogPane *logPane() const { return m_log; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void syncTab();

    RobotStore *m_store;
    bool m_started = false;
    QScrollArea *m_scroll;
    RobotHeader *m_header;
    PeriodBar *m_periods;
    KpiRow *m_kpis;
    TabsBar *m_tabs;
    CasesPane *m_cases;
    LatePane *m_late;
    ConfigPane *m_config;
    AnalyticsPane *m_analytics;
    LogPane *m_log;
};

} // namespace Robot
