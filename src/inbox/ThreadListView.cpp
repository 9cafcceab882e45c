/*
 * Keeps row positions across layouts when rows have only moved, and walks the rows again
 * otherwise. Model signals and resizes do no layout work themselves: they set flags that the next
 * doItemsLayout() reads and clears. That call also compares the present geometry with the one
 * saved after the last full layout, so a change that came without a signal still leads to a full
 * one. Painting fills just the parts of an opaque viewport that the rows leave bare.
 */
#include "inbox/ThreadListView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

namespace Inbox {

ThreadListView::ThreadListView(QWidget *parent) : QListView(parent) {}

void ThreadListView::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    m_needsFull = true;
    QListView::setModel(model);
    if (!model)
        return;
    const auto full = [this] { m_needsFull = true; };
    connect(model, &QAbstractItemModel::rowsInserted, this, full);
    connect(model, &QAbstractItemModel::rowsRemoved, this, full);
    connect(model, &QAbstractItemModel::columnsInserted, this, full);
    connect(model, &QAbstractItemModel::columnsRemoved, this, full);
    connect(model, &QAbstractItemModel::layoutChanged, this, full);
    connect(model, &QAbstractItemModel::modelReset, this, full);
    connect(model, &QAbstractItemModel::rowsMoved, this, [this] { m_moved = true; });
}

ThreadListView::Geometry ThreadListView::geometryNow() const
{
    Geometry g;
    const QAbstractItemModel *m = model();
    g.rows = m ? m->rowCount(rootIndex()) : 0;
    g.viewport = viewport()->size();
    // The first row stands for all of them, which holds only with uniformItemSizes();
    // doItemsLayout() checks that before it relies on the comparison.
    g.item = g.rows > 0 ? sizeHintForIndex(m->index(0, 0, rootIndex())) : QSize();
    g.spacing = spacing();
    return g;
}

void ThreadListView::doItemsLayout()
{
    // A move together with an insertion counts as full. Both flags are cleared before the layout
    // runs, so a flag set while it runs survives for the next one.
    const bool onlyMoved = m_moved && !m_needsFull;
    m_moved = false;
    m_needsFull = false;
    const Geometry now = geometryNow();
    if (onlyMoved && uniformItemSizes() && viewMode() == ListMode && !isWrapping() && now == m_laidOut) {
        // Every row keeps its rectangle: the scroll bars and a repaint.
        ++m_keptLayouts;
        // Calls the base of QListView directly, which skips the walk over the rows.
        QAbstractItemView::doItemsLayout();
        return;
    }
    ++m_fullLayouts;
    QListView::doItemsLayout();
    // Measured again rather than taken from `now`, because the layout may show or hide a scroll
    // bar and so change the viewport.
    m_laidOut = geometryNow();
}

void ThreadListView::relayoutFully()
{
    m_needsFull = true;
    doItemsLayout();
}

void ThreadListView::paintEvent(QPaintEvent *event)
{
    QWidget *port = viewport();
    if (port->testAttribute(Qt::WA_OpaquePaintEvent)) {
        // What the rows do not cover: below the last one (an empty or a
        // short list), and beside them should they be narrower.
        QRegion bare = event->region();
        const QRect area = port->rect();
        const QAbstractItemModel *m = model();
        // Starts at the row under the top of the damaged region and ends at the first invalid
        // sibling past the last row. With three 60-pixel rows in a 600-pixel viewport, 180 to 599
        // stays bare. If no row lies at the start, the whole region is filled and the rows paint
        // over it.
        for (QModelIndex at = m ? indexAt(QPoint(0, event->region().boundingRect().top())) : QModelIndex(); at.isValid();
             at = at.siblingAtRow(at.row() + 1)) {
            const QRect place = visualRect(at);
            if (place.top() > area.bottom() || bare.isEmpty())
                break;
            bare -= place;
        }
        if (!bare.isEmpty()) {
            QPainter p(port);
            for (const QRect &r : bare)
                p.fillRect(r, port->palette().brush(port->backgroundRole()));
        }
    }
    QListView::paintEvent(event);
}

void ThreadListView::resizeEvent(QResizeEvent *event)
{
    m_needsFull = true;
    QListView::resizeEvent(event);
}

} // namespace Inbox
