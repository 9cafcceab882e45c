/*
 * Builds the robot console as one scrolling column around a single store. The store is created
 * before any widget, because the header, the period bar, the tiles, the tabs and the panes each
 * take a reference to it and so share one state. From there the view follows the store's tab to
 * decide which pane is visible, and asks for the first reload when it is first shown.
 */
#include "robot/RobotView.h"

#include "robot/KpiTile.h"
#include "robot/RobotBars.h"
#include "robot/RobotHeader.h"
#include "robot/RobotPanes.h"
#include "robot/RobotStore.h"
#include "ui/Theme.h"
#include "ui/Looks.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace Robot {

RobotView::RobotView(Session &session, QWidget *parent) : QWidget(parent), m_store(new RobotStore(session, this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Ui::slimScrollBars(m_scroll);
    outer->addWidget(m_scroll);

    auto *page = new QWidget(m_scroll);
    page->setAutoFillBackground(false);
    auto *pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(20, 20, 20, 20);
    auto *content = new QWidget(page);
    // With 20 px margins on both sides the content stops growing once the page is 1540 px wide;
    // the rest stays empty.
    content->setMaximumWidth(1500);
    pageRow->addWidget(content, 1, Qt::AlignTop);
    pageRow->addStretch(0);

    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_header = new RobotHeader(*m_store, content);
    m_periods = new PeriodBar(*m_store, content);
    m_kpis = new KpiRow(*m_store, kpiTiles(), content);
    m_tabs = new TabsBar(*m_store, content);
    m_cases = new CasesPane(*m_store, content);
    m_late = new LatePane(*m_store, content);
    m_config = new ConfigPane(*m_store, content);
    m_analytics = new AnalyticsPane(*m_store, content);
    m_log = new LogPane(*m_store, content);
    // The casts give the braced list one element type, as the pointers differ in class. List order
    // is screen order.
    for (QWidget *w : {static_cast<QWidget *>(m_header), static_cast<QWidget *>(m_periods),
                       static_cast<QWidget *>(m_kpis), static_cast<QWidget *>(m_tabs), static_cast<QWidget *>(m_cases),
                       static_cast<QWidget *>(m_late), static_cast<QWidget *>(m_config),
                       static_cast<QWidget *>(m_analytics), static_cast<QWidget *>(m_log)})
        column->addWidget(w);
    column->addStretch(1);
    m_scroll->setWidget(page);

    connect(m_store, &RobotStore::tabChanged, this, &RobotView::syncTab);
    // The signal reports only later changes, so the starting tab is applied by hand.
    syncTab();
}

void RobotView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the view reappears; only the first one loads.
    if (m_started)
        return;
    m_started = true;
    m_store->startReload();
}

void RobotView::syncTab()
{
    const Tab tab = m_store->tab();
    // Hidden panes stay alive but take no room in the column.
    m_cases->setVisible(tab == Tab::cases);
    m_late->setVisible(tab == Tab::late);
    m_config->setVisible(tab == Tab::config);
    m_analytics->setVisible(tab == Tab::analytics);
    m_log->setVisible(tab == Tab::log);
}

} // namespace Robot
