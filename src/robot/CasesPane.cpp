#include "robot/CaseRowView.h"
#include "robot/RobotPanes.h"
#include "robot/RobotStore.h"
#include "ui/Spinner.h"

#include <QLayoutItem>
#include <QVBoxLayout>

namespace Robot {

void clearLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        if (QLayout *sub = item->layout()) {
            while (QLayoutItem *inner = sub->takeAt(0)) {
                if (QWidget *w = inner->widget())
                    w->deleteLater();
                delete inner;
            }
        }
        delete item;
    }
}

bool tabHidden(const QWidget *pane)
{
    return pane->isHidden() && pane->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

CasesPane::CasesPane(RobotStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_spinnerBox = new QWidget(this);
    auto *spinnerLayout = new QVBoxLayout(m_spinnerBox);
    spinnerLayout->setContentsMargins(0, 30, 0, 0);
    m_spinner = new Ui::Spinner(20, m_spinnerBox);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignHCenter);
    column->addWidget(m_spinnerBox);
    m_rows = new QVBoxLayout();
    m_rows->setSpacing(8);
    column->addLayout(m_rows);
    column->addStretch(1);
    connect(&m_store, &RobotStore::dataChanged, this, &CasesPane::rebuild);
    connect(&m_store, &RobotStore::loadingChanged, this, &CasesPane::syncSpinner);
    rebuild();
}

int CasesPane::rowCount() const
{
    return m_rows->count();
}

bool CasesPane::spinnerShown() const
{
    return !m_spinnerBox->isHidden();
}

void CasesPane::syncSpinner()
{
    const bool show = m_store.cases().isEmpty() && m_store.loading();
    m_spinnerBox->setVisible(show);
    m_spinner->setRunning(show);
}

void CasesPane::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    if (visible == m_stale)
        rebuild(); // shown: the rows are built; hidden: they go
}

void CasesPane::rebuild()
{
    if (tabHidden(this)) {
        clearLayout(m_rows);
        syncSpinner();
        m_stale = true;
        return;
    }
    m_stale = false;
    clearLayout(m_rows);
    for (const QJsonObject &item : m_store.cases())
        m_rows->addWidget(new CaseRowView(item, this));
    syncSpinner();
}

} // namespace Robot
