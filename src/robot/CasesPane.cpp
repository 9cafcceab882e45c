/*
 * Shows the store's cases as a column of lazily built rows, with a spinner in their place while an
 * empty store is loading. A data change goes through ShownUpdates to rebuild(), which sets only
 * the row count; row widgets and their shapes are read from the store by index when the list asks
 * for them. The two free functions before the pane empty a layout and tie a lazy list to the
 * store's changes.
 */
#include "robot/CaseRowView.h"
#include "robot/RobotPanes.h"
#include "robot/RobotStore.h"
#include "ui/LazyRows.h"
#include "ui/ShownUpdates.h"
#include "ui/Spinner.h"

#include <QLayoutItem>
#include <QVBoxLayout>

namespace Robot {

// Widgets go by deleteLater, so one whose own signal led here outlives its handler.
void clearLayout(QVBoxLayout *layout)
{
    // takeAt hands the item over to the caller, so each one taken must be deleted here; it returns
    // null once the layout is empty.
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
        // For a nested layout the item is the layout itself, so this comes after its own items are
        // out.
        delete item;
    }
}

// The release step leaves the list both empty and hidden, so the rebuild passed in must set the
// count and the visibility again.
Ui::ShownUpdates *followWhileTabShown(QWidget *pane, RobotStore &store, Ui::LazyRows *rows,
                                      std::function<void()> rebuild)
{
    auto *updates = new Ui::ShownUpdates(pane, std::move(rebuild));
    updates->setHiddenRule(Ui::ShownUpdates::Hidden::byOwner);
    updates->setRelease([rows] {
        rows->setCount(0);
        rows->hide();
    });
    QObject::connect(&store, &RobotStore::dataChanged, updates, &Ui::ShownUpdates::changed);
    return updates;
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
    // A row's widget exists only near the part of the page the user sees.
    m_rows = new Ui::LazyRows([this](int index, QWidget *parent) -> QWidget * {
        return new CaseRowView(m_store.cases().at(index), parent);
    }, this);
    m_rows->setSpacing(8);
    // The shape comes from the parsed row alone, without building its widget; the width plays no
    // part.
    m_rows->setShapeOf([this](int index, int) { return CaseRowView::shapeOf(caseRow(m_store.cases().at(index))); });
    m_rows->hide();
    column->addWidget(m_rows);
    column->addStretch(1);
    followWhileTabShown(this, m_store, m_rows, [this] { rebuild(); });
    connect(&m_store, &RobotStore::loadingChanged, this, &CasesPane::syncSpinner);
    // The store may already hold cases, and no signal would announce them to a new pane.
    rebuild();
}

int CasesPane::rowCount() const
{
    return m_rows->count();
}

int CasesPane::builtRowCount() const
{
    return m_rows->builtCount();
}

bool CasesPane::spinnerShown() const
{
    // isHidden() gives the pane's own choice even while the pane itself is not on screen;
    // isVisible() would not.
    return !m_spinnerBox->isHidden();
}

void CasesPane::syncSpinner()
{
    // A reload with 5 cases present keeps the rows and shows no spinner; 0 cases while loading
    // shows it.
    const bool show = m_store.cases().isEmpty() && m_store.loading();
    m_spinnerBox->setVisible(show);
    m_spinner->setRunning(show);
}

void CasesPane::rebuild()
{
    const int count = int(m_store.cases().size());
    m_rows->setVisible(count > 0); // no rows: no spacing for them either
    m_rows->setCount(count);
    // New data can fill or empty the list, which changes the spinner's condition too.
    syncSpinner();
}

} // namespace Robot
