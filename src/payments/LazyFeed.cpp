/*
 * Turns a list of keyed rows into a virtual scroll view in which the row heights decide the scroll
 * range. Every change of rows, header, placeholder, size or scroll position ends in relayout(),
 * which picks a row to hold still, computes offsets, builds and measures the rows near the view,
 * then places them. Measuring can shift the offsets, so that part repeats a few times. Widgets
 * move between a built set and a hidden spare set, both by key, and are deleted once the spares
 * overflow or their content can't be updated. Heights are remembered by key for the current width.
 */
#include "payments/LazyFeed.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

namespace Payments {

LazyFeed::LazyFeed(Factory factory, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_factory(std::move(factory))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(24);
    viewport()->setAutoFillBackground(false);
}

// The old header is only hidden and stays a child of the viewport; it is not deleted here. Its
// event filter goes too, so its later layout changes no longer queue a pass.
void LazyFeed::setHeader(QWidget *header)
{
    if (m_header == header)
        return;
    if (m_header) {
        m_header->removeEventFilter(this);
        m_header->hide();
    }
    m_header = header;
    if (header) {
        header->setParent(viewport());
        header->installEventFilter(this);
        header->show();
    }
    relayout();
}

bool LazyFeed::eventFilter(QObject *watched, QEvent *event)
{
    // The header's own layout changed (cards shown or hidden): place the rows
    // again once it has settled.
    if (watched == m_header && event->type() == QEvent::LayoutRequest && !m_relayoutQueued) {
        // The flag folds a burst of layout requests into one pass on the next turn of the event
        // loop.
        m_relayoutQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_relayoutQueued = false;
            relayout();
        });
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void LazyFeed::setPlaceholder(QWidget *placeholder)
{
    if (m_placeholder == placeholder)
        return;
    if (m_placeholder)
        m_placeholder->hide();
    m_placeholder = placeholder;
    if (placeholder) {
        placeholder->setParent(viewport());
        placeholder->show();
    }
    relayout();
}

void LazyFeed::setRows(QList<FeedRow> rows)
{
    m_rows = std::move(rows);
    // Heights measured before carry over by key; a keystroke's rows are
    // looked up once here, not on every pass of the layout.
    m_rowHeights.assign(size_t(m_rows.size()), -1);
    if (!m_heights.isEmpty()) {
        for (int i = 0; i < m_rows.size(); ++i) {
            const auto it = m_heights.constFind(m_rows.at(i).key);
            if (it != m_heights.cend())
                m_rowHeights[size_t(i)] = *it;
        }
    }
    relayout();
}

// Moves the widget together with the row it was built from, so relayout() can compare that row
// with the current one and rebind or rebuild if they differ. The map, the order queue and the
// built set must change together.
QWidget *LazyFeed::takeSpare(const QString &key)
{
    const auto it = m_spares.find(key);
    if (it == m_spares.end())
        return nullptr;
    QWidget *w = it->widget;
    m_builtRow.insert(key, it->row);
    m_built.insert(key, w);
    m_spares.erase(it);
    m_spareOrder.erase(std::find(m_spareOrder.begin(), m_spareOrder.end(), key));
    return w;
}

void LazyFeed::dropSpares()
{
    for (const Spare &spare : std::as_const(m_spares))
        spare.widget->deleteLater();
    m_spares.clear();
    m_spareOrder.clear();
}

// Spares go as well, since they may show the same outdated outside data. Measured heights stay and
// serve as the first guess for the new widgets.
void LazyFeed::rebuildVisible()
{
    dropSpares();
    for (QWidget *w : std::as_const(m_built)) {
        // Deletion waits for the event loop, so hiding keeps the old widget from showing over its
        // replacement.
        w->hide();
        w->deleteLater();
    }
    m_built.clear();
    m_builtRow.clear();
    relayout();
}

int LazyFeed::indexOf(const QString &key) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].key == key)
            return i;
    return -1;
}

// Offsets include the header's height, and rows not yet measured above this one count with their
// estimates.
int LazyFeed::rowTop(const QString &key) const
{
    const int i = indexOf(key);
    if (i < 0 || size_t(i) >= m_offsets.size())
        return -1;
    return m_offsets[size_t(i)];
}

void LazyFeed::scrollToKey(const QString &key)
{
    const int top = rowTop(key);
    if (top >= 0)
        verticalScrollBar()->setValue(top - kTopBottom);
}

int LazyFeed::rowWidth() const { return std::max(100, viewport()->width() - 2 * kSide); }

// The 40 is the gap above the placeholder and must match the one used when relayout() places it.
int LazyFeed::headerHeight() const
{
    int h = 0;
    if (m_header)
        h += m_header->hasHeightForWidth() ? m_header->heightForWidth(viewport()->width()) : m_header->sizeHint().height();
    if (m_placeholder)
        h += m_placeholder->sizeHint().height() + 40;
    return h;
}

int LazyFeed::measure(QWidget *widget) const
{
    const int width = rowWidth();
    const int h = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    return std::max(h, widget->minimumSizeHint().height());
}

int LazyFeed::heightOf(int index) const
{
    const FeedRow &row = m_rows[index];
    if (const int measured = m_rowHeights[size_t(index)]; measured >= 0)
        return measured;
    // Estimates for rows never built at this width; they shape the scroll range until real heights
    // replace them.
    return row.kind == FeedRow::Kind::divider ? 28 : (row.kind == FeedRow::Kind::payment ? 86 : 96);
}

void LazyFeed::computeOffsets()
{
    m_offsets.resize(size_t(m_rows.size()));
    int y = headerHeight() + kTopBottom;
    // With a placeholder up, every row gets the same offset, so the offsets still match the rows
    // in number.
    if (m_placeholder) {
        m_total = y;
        std::fill(m_offsets.begin(), m_offsets.end(), y);
        return;
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        m_offsets[size_t(i)] = y;
        y += heightOf(i) + kSpacing;
    }
    // The last row's trailing spacing gives way to the bottom margin. Two unmeasured payment rows
    // with no header start at 12 and 106, y ends at 200, and the total is 200 - 8 + 12 = 204.
    m_total = m_rows.isEmpty() ? y : y - kSpacing + kTopBottom;
}

void LazyFeed::relayout()
{
    // Building, showing or resizing widgets below can call back into this method; the nested call
    // is dropped.
    if (m_inLayout)
        return;
    m_inLayout = true;
    if (m_measuredWidth != rowWidth()) {
        m_heights.clear(); // wrapped texts change height with the width
        std::fill(m_rowHeights.begin(), m_rowHeights.end(), -1);
        m_measuredWidth = rowWidth();
    }

    // The first visible row and how far the view is into it, before anything moves.
    int anchor = -1;
    int anchorDelta = 0;
    // At value 0 no row is held, so rows added at the top come into view instead of being scrolled
    // past.
    const int oldValue = verticalScrollBar()->value();
    if (!m_offsets.empty() && oldValue > 0) {
        // Offsets are from the previous rows; find the row at the old value by key.
        const auto it = std::upper_bound(m_offsets.begin(), m_offsets.end(), oldValue);
        // The last row starting at or above the old value. With offsets 12 and 106 and value 120,
        // row 1 is held with delta 14; if row 0 then measures 100 instead of 86, row 1 moves to
        // 120 and the value to 134. A value above the first row gives a negative delta.
        const size_t i = it == m_offsets.begin() ? 0 : size_t(it - m_offsets.begin() - 1);
        if (i < size_t(m_laidOut.size())) {
            anchorDelta = oldValue - m_offsets[i];
            // The same rows (a scroll, a measured height): the same index.
            anchor = m_laidOut.constData() == m_rows.constData() && m_laidOut.size() == m_rows.size()
                         ? int(i)
                         : indexOf(m_laidOut.at(qsizetype(i)).key);
        }
    }

    const int viewHeight = viewport()->height();
    QHash<QString, int> wanted; // key -> row
    for (int pass = 0; pass < 4; ++pass) {
        computeOffsets();
        int value = oldValue;
        if (anchor >= 0)
            value = m_offsets[size_t(anchor)] + anchorDelta;
        // Blocked so that these changes don't come back through scrollContentsBy().
        verticalScrollBar()->blockSignals(true);
        verticalScrollBar()->setRange(0, std::max(0, m_total - viewHeight));
        verticalScrollBar()->setPageStep(viewHeight);
        verticalScrollBar()->setValue(value);
        verticalScrollBar()->blockSignals(false);
        // Read back because the scroll bar clamps to its range, as when the list got shorter.
        value = verticalScrollBar()->value();

        // Build and measure the rows near the visible part.
        wanted.clear();
        bool changed = false;
        if (!m_placeholder && !m_rows.isEmpty()) {
            const int top = value - kOverscan, bottom = value + viewHeight + kOverscan;
            auto it = std::upper_bound(m_offsets.begin(), m_offsets.end(), top);
            int i = it == m_offsets.begin() ? 0 : int(it - m_offsets.begin() - 1);
            for (; i < m_rows.size() && m_offsets[size_t(i)] < bottom; ++i) {
                // at(): m_rows shares its data with m_laidOut; a non-const
                // index would copy every row.
                const FeedRow &row = m_rows.at(i);
                wanted.insert(row.key, i);
                QWidget *w = m_built.value(row.key);
                if (!w)
                    w = takeSpare(row.key);
                if (w) {
                    auto built = m_builtRow.find(row.key);
                    // A successful rebind records the new row, so the check below keeps the
                    // widget; otherwise it is discarded with its height.
                    if (!(*built == row) && m_rebind && m_rebind(w, *built, row))
                        *built = row;
                }
                if (w && !(m_builtRow.value(row.key) == row)) {
                    w->hide();
                    w->deleteLater();
                    w = nullptr;
                    m_built.remove(row.key);
                    m_heights.remove(row.key);
                    m_rowHeights[size_t(i)] = -1;
                }
                if (!w) {
                    w = m_factory(row, viewport());
                    w->setForegroundRole(QPalette::WindowText);
                    m_built.insert(row.key, w);
                    m_builtRow.insert(row.key, row);
                }
                const int h = measure(w);
                if (m_rowHeights[size_t(i)] != h) {
                    m_heights.insert(row.key, h);
                    m_rowHeights[size_t(i)] = h;
                    changed = true;
                }
            }
        }
        if (!changed)
            break;
    }

    // The widgets of rows far away or gone are kept aside, hidden: a search
    // text typed back or a scroll back shows them again without building
    // them anew. The ones kept longest go first.
    for (auto it = m_built.begin(); it != m_built.end();) {
        if (!wanted.contains(it.key())) {
            it.value()->hide();
            // With a placeholder up nothing is wanted, so all built widgets end up here.
            m_spares.insert(it.key(), {it.value(), m_builtRow.take(it.key())});
            m_spareOrder.push_back(it.key());
            it = m_built.erase(it);
        } else {
            ++it;
        }
    }
    while (qsizetype(m_spareOrder.size()) > kSpares) {
        const QString key = m_spareOrder.front();
        m_spareOrder.pop_front();
        if (const auto spare = m_spares.take(key); spare.widget)
            spare.widget->deleteLater();
    }

    // Place everything.
    const int value = verticalScrollBar()->value();
    int y = -value;
    if (m_header) {
        const int h = m_header->hasHeightForWidth() ? m_header->heightForWidth(viewport()->width()) : m_header->sizeHint().height();
        m_header->setGeometry(0, y, viewport()->width(), h);
        y += h;
    }
    if (m_placeholder)
        m_placeholder->setGeometry(0, y + 40, viewport()->width(), m_placeholder->sizeHint().height());
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it) {
        // Always found: the sweep above left only wanted keys in the built set.
        const int i = wanted.value(it.key());
        it.value()->setGeometry(kSide, m_offsets[size_t(i)] - value, rowWidth(), m_rowHeights[size_t(i)]);
        it.value()->show();
    }
    // Sharing the list's data lets the next pass recognise unchanged rows by pointer, without
    // comparing them.
    m_laidOut = m_rows;
    m_inLayout = false;
}

void LazyFeed::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void LazyFeed::scrollContentsBy(int, int)
{
    // Nothing is shifted by the deltas; widgets are placed anew from the scroll value.
    relayout();
}

bool LazyFeed::viewportEvent(QEvent *event)
{
    // Reaches the viewport when a row widget's size hint changes, so an expanding row is measured
    // again.
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace Payments
