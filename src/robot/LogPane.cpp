/*
 * Shows the store's log as a lazily built list of one-line cards: time, action, person and status.
 * Only the action may wrap, so its measured height stands for the row's shape. A data change only
 * sets the row count, and each row is parsed from the store when it is measured or built.
 */
#include "robot/RobotPanes.h"
#include "robot/RobotParts.h"
#include "robot/RobotStore.h"
#include "ui/ElidedLabel.h"
#include "ui/LazyRows.h"
#include "ui/ShownUpdates.h"
#include "ui/Theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Robot {

namespace {
// Both the measuring rectangle and the label take this width; if they differed, the text would
// wrap differently from what was measured.
constexpr int kActionWidth = 150;
// Shared by the measurement and the label for the same reason.
QFont actionFont() { return Ui::Theme::systemFont(11, QFont::DemiBold); }
} // namespace

LogPane::LogPane(RobotStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // A row's widget exists only near the part of the page the user sees.
    m_rows = new Ui::LazyRows([this](int index, QWidget *parent) { return logRowWidget(index, parent); }, this);
    m_rows->setSpacing(6);
    // The action's wrapped lines set a row's height.
    m_rows->setShapeOf([this](int index, int) {
        const QFontMetrics metrics(actionFont());
        // The shape is the wrapped text's height in pixels, so actions of one line and of two get
        // different shapes. The 100000 is just a height no action should reach. The list's width
        // is unused because the action's column is fixed.
        return metrics.boundingRect(QRect(0, 0, kActionWidth, 100000), Qt::TextWordWrap,
                                    logRow(m_store.logs().at(index)).action).height();
    });
    m_rows->hide();
    column->addWidget(m_rows);
    column->addStretch(1);
    followWhileTabShown(this, m_store, m_rows, [this] { rebuild(); });
    // Entries already in the store would otherwise wait for the next change.
    rebuild();
}

int LogPane::rowCount() const
{
    return m_rows->count();
}

int LogPane::builtRowCount() const
{
    return m_rows->builtCount();
}

void LogPane::rebuild()
{
    // Both the count and the visibility are set each time, because the release step in
    // followWhileTabShown() resets both.
    const int count = int(m_store.logs().size());
    m_rows->setVisible(count > 0); // no rows: no spacing for them either
    m_rows->setCount(count);
}

QWidget *LogPane::logRowWidget(int index, QWidget *parent) const
{
    const QColor secondary = Ui::Theme::secondaryText();
    const LogRow log = logRow(m_store.logs().at(index));
    auto *row = new Surface(8, faded(Ui::Theme::quaternaryText(), 0.25), parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(10, 6, 10, 6);
    line->setSpacing(8);
    QLabel *time = plainLabel(log.time, Ui::Theme::monospacedDigits(Ui::Theme::systemFont(10)), secondary, row);
    // Fixed widths here and for the action line the columns up from row to row, as each row has a
    // layout of its own.
    time->setFixedWidth(70);
    QLabel *action = plainLabel(log.action, actionFont(), Ui::Theme::primaryText(), row);
    action->setFixedWidth(kActionWidth);
    action->setWordWrap(true);
    auto *person = Ui::elidedLabel(log.person, Ui::Theme::systemFont(11), secondary, row);
    person->setMinimumTextWidth(1);
    // Ignored keeps a long name from asking for its full width; with stretch 1 the person takes
    // what the other columns leave, and may shrink to one pixel of text.
    person->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Only success is coloured; any other outcome stays in the secondary colour.
    QLabel *status = plainLabel(log.status, Ui::Theme::systemFont(9), log.success ? Ui::Theme::green() : secondary, row);
    line->addWidget(time);
    line->addWidget(action);
    line->addWidget(person, 1);
    line->addWidget(status);
    return row;
}

} // namespace Robot
