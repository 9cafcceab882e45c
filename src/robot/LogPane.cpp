#include "robot/RobotPanes.h"
#include "robot/RobotParts.h"
#include "robot/RobotStore.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Robot {

LogPane::LogPane(RobotStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_rows = new QVBoxLayout();
    m_rows->setSpacing(6);
    column->addLayout(m_rows);
    column->addStretch(1);
    connect(&m_store, &RobotStore::dataChanged, this, &LogPane::rebuild);
    rebuild();
}

int LogPane::rowCount() const
{
    return m_rows->count();
}

void LogPane::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    if (visible == m_stale)
        rebuild(); // shown: the rows are built; hidden: they go
}

void LogPane::rebuild()
{
    if (tabHidden(this)) {
        clearLayout(m_rows);
        m_stale = true;
        return;
    }
    m_stale = false;
    clearLayout(m_rows);
    const QColor secondary = Ui::Theme::secondaryText();
    for (const QJsonObject &entry : m_store.logs()) {
        const LogRow log = logRow(entry);
        auto *row = new Surface(8, faded(Ui::Theme::quaternaryText(), 0.25), this);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(10, 6, 10, 6);
        line->setSpacing(8);
        QLabel *time = plainLabel(log.time, Ui::Theme::monospacedDigits(Ui::Theme::systemFont(10)), secondary, row);
        time->setFixedWidth(70);
        QLabel *action = plainLabel(log.action, Ui::Theme::systemFont(11, QFont::DemiBold), Ui::Theme::primaryText(), row);
        action->setFixedWidth(150);
        action->setWordWrap(true);
        QLabel *person = plainLabel(log.person, Ui::Theme::systemFont(11), secondary, row);
        person->setMinimumWidth(1);
        person->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QLabel *status = plainLabel(log.status, Ui::Theme::systemFont(9), log.success ? Ui::Theme::green() : secondary, row);
        line->addWidget(time);
        line->addWidget(action);
        line->addWidget(person, 1);
        line->addWidget(status);
        m_rows->addWidget(row);
    }
}

} // namespace Robot
