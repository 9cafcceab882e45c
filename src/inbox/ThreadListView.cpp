#include "inbox/ThreadListView.h"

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
    g.item = g.rows > 0 ? sizeHintForIndex(m->index(0, 0, rootIndex())) : QSize();
    g.spacing = spacing();
    return g;
}

void ThreadListView::doItemsLayout()
{
    const bool onlyMoved = m_moved && !m_needsFull;
    m_moved = false;
    m_needsFull = false;
    const Geometry now = geometryNow();
    if (onlyMoved && uniformItemSizes() && viewMode() == ListMode && !isWrapping() && now == m_laidOut) {
        // Every row keeps its rectangle: the scroll bars and a repaint.
        ++m_keptLayouts;
        QAbstractItemView::doItemsLayout();
        return;
    }
    ++m_fullLayouts;
    QListView::doItemsLayout();
    m_laidOut = geometryNow();
}

void ThreadListView::relayoutFully()
{
    m_needsFull = true;
    doItemsLayout();
}

void ThreadListView::resizeEvent(QResizeEvent *event)
{
    m_needsFull = true;
    QListView::resizeEvent(event);
}

} // namespace Inbox
