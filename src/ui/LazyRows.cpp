#include "ui/LazyRows.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <map>

namespace Ui {

namespace {
constexpr int kUnknownHeight = 60; // a row's height before any row was measured
}

LazyRows::LazyRows(Factory factory, QWidget *parent) : QWidget(parent), m_factory(std::move(factory))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void LazyRows::setShapeOf(ShapeOf shapeOf)
{
    m_shapeOf = std::move(shapeOf);
    m_shapeHeights.clear();
    setCount(m_count);
}

void LazyRows::setSpacing(int spacing)
{
    m_spacing = std::max(0, spacing);
    computeOffsets();
    updateGeometry();
    queueRelayout();
}

void LazyRows::setOverscan(int pixels)
{
    m_overscan = std::max(0, pixels);
    queueRelayout();
}

void LazyRows::setCount(int count)
{
    dropAll();
    m_count = std::max(0, count);
    m_heights.assign(size_t(m_count), -1);
    m_shapes.assign(size_t(m_count), 0);
    m_shapesMeasured = false;
    measureShapes();
    computeOffsets();
    updateGeometry();
    relayout();
}

void LazyRows::dropAll()
{
    for (QWidget *w : std::as_const(m_built)) {
        w->hide();
        w->deleteLater();
    }
    m_built.clear();
}

int LazyRows::measure(QWidget *widget) const
{
    widget->ensurePolished();
    const int h = widget->hasHeightForWidth() ? widget->heightForWidth(width()) : widget->sizeHint().height();
    return std::max(h, widget->minimumSizeHint().height());
}

void LazyRows::measureShapes()
{
    if (m_measuredWidth != width()) {
        // Heights follow the width (texts wrap, elide).
        m_shapeHeights.clear();
        std::fill(m_heights.begin(), m_heights.end(), -1);
        m_measuredWidth = width();
        m_shapesMeasured = false;
    }
    if (m_shapesMeasured || !isVisible())
        return; // not laid out yet: measured once shown at its width
    m_shapesMeasured = true;
    if (m_shapeOf)
        for (int i = 0; i < m_count; ++i)
            m_shapes[size_t(i)] = m_shapeOf(i, width());
    for (int i = 0; i < m_count; ++i) {
        const int shape = shapeOf(i);
        if (m_shapeHeights.contains(shape))
            continue;
        if (QWidget *built = m_built.value(i)) {
            m_shapeHeights.insert(shape, measure(built));
            continue;
        }
        // One sample row of this shape, never shown.
        QWidget *sample = m_factory(i, this);
        sample->hide();
        m_shapeHeights.insert(shape, measure(sample));
        delete sample;
    }
}

int LazyRows::heightOf(int index) const
{
    if (const int measured = m_heights[size_t(index)]; measured >= 0)
        return measured;
    return m_shapeHeights.value(shapeOf(index), kUnknownHeight);
}

void LazyRows::computeOffsets()
{
    m_offsets.resize(size_t(m_count));
    int y = 0;
    for (int i = 0; i < m_count; ++i) {
        m_offsets[size_t(i)] = y;
        y += heightOf(i) + m_spacing;
    }
    m_total = m_count > 0 ? y - m_spacing : 0;
}

int LazyRows::rowTop(int index) const
{
    if (index < 0 || size_t(index) >= m_offsets.size())
        return -1;
    return m_offsets[size_t(index)];
}

int LazyRows::rowHeight(int index) const
{
    if (index < 0 || index >= m_count)
        return -1;
    return heightOf(index);
}

QSize LazyRows::sizeHint() const { return {0, m_total}; }

QSize LazyRows::minimumSizeHint() const { return {0, m_total}; }

void LazyRows::findScrollArea()
{
    QAbstractScrollArea *found = nullptr;
    for (QWidget *w = parentWidget(); w && w->parentWidget(); w = w->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(w->parentWidget());
        if (area && area->viewport() == w) {
            found = area;
            break;
        }
    }
    QWidget *viewport = found ? found->viewport() : nullptr;
    QScrollBar *scrollBar = found ? found->verticalScrollBar() : nullptr;
    if (viewport == m_viewport && scrollBar == m_bar)
        return;
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    if (m_bar)
        disconnect(m_bar, nullptr, this, nullptr);
    m_viewport = viewport;
    m_bar = scrollBar;
    if (viewport)
        viewport->installEventFilter(this);
    if (scrollBar)
        connect(scrollBar, &QScrollBar::valueChanged, this, &LazyRows::relayout);
}

QScrollBar *LazyRows::bar() const
{
    // Null once the bar is being destroyed (it is no longer a QScrollBar then).
    return qobject_cast<QScrollBar *>(m_bar.data());
}

std::pair<int, int> LazyRows::visibleSpan() const
{
    const QWidget *frame = m_viewport ? m_viewport.data() : window();
    if (!frame || !frame->isAncestorOf(this))
        return {0, height()};
    const int top = mapFrom(frame, QPoint(0, 0)).y();
    return {top, top + frame->height()};
}

void LazyRows::relayout()
{
    if (m_inLayout || !isVisible())
        return;
    m_inLayout = true;
    measureShapes();

    int first = 0, last = -1; // the rows wanted, first..last
    bool added = false;
    for (int pass = 0; pass < 4; ++pass) {
        computeOffsets();
        const auto [spanTop, spanBottom] = visibleSpan();
        const int top = spanTop - m_overscan, bottom = spanBottom + m_overscan;
        const auto it = std::upper_bound(m_offsets.begin(), m_offsets.end(), top);
        first = it == m_offsets.begin() ? 0 : int(it - m_offsets.begin()) - 1;
        last = first - 1;
        bool changed = false;
        for (int i = first; i < m_count && m_offsets[size_t(i)] < bottom; ++i) {
            if (m_offsets[size_t(i)] + heightOf(i) <= top) {
                first = i + 1; // ends above: the row before the first wanted one
                continue;
            }
            last = i;
            QWidget *w = m_built.value(i);
            if (!w) {
                w = m_factory(i, this);
                m_built.insert(i, w);
                added = true;
            }
            const int h = measure(w);
            if (m_heights[size_t(i)] != h) {
                changed = changed || h != heightOf(i);
                m_heights[size_t(i)] = h;
            }
        }
        if (!changed)
            break;
    }
    computeOffsets();

    const QWidget *focus = QApplication::focusWidget();
    for (auto it = m_built.begin(); it != m_built.end();) {
        const bool focused = focus && it.value()->isAncestorOf(focus);
        if ((it.key() < first || it.key() > last) && !focused) {
            it.value()->hide();
            it.value()->deleteLater();
            it = m_built.erase(it);
        } else {
            it.value()->setGeometry(0, m_offsets[size_t(it.key())], width(), m_heights[size_t(it.key())]);
            it.value()->show();
            ++it;
        }
    }
    if (added)
        orderFocus();
    if (height() != m_total)
        updateGeometry();
    m_inLayout = false;
}

void LazyRows::orderFocus()
{
    // The rows' widgets that take Tab, by row, each row's in its own order.
    QHash<const QWidget *, int> rowOf;
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it)
        rowOf.insert(it.value(), it.key());
    std::map<int, QList<QWidget *>> takers;
    QWidget *start = window();
    QWidget *w = start;
    do {
        if (w->focusPolicy() & Qt::TabFocus) {
            for (const QWidget *up = w; up && up != this; up = up->parentWidget())
                if (const auto row = rowOf.constFind(up); row != rowOf.cend()) {
                    takers[*row] << w;
                    break;
                }
        }
        w = w->nextInFocusChain();
    } while (w && w != start);

    QWidget *previous = nullptr;
    for (const auto &[index, widgets] : takers)
        for (QWidget *taker : widgets) {
            if (previous)
                QWidget::setTabOrder(previous, taker);
            previous = taker;
        }
}

void LazyRows::queueRelayout()
{
    if (m_queued)
        return;
    m_queued = true;
    QTimer::singleShot(0, this, [this] {
        m_queued = false;
        relayout();
    });
}

void LazyRows::ensureVisible(int index)
{
    if (index < 0 || index >= m_count)
        return;
    relayout();
    const auto [spanTop, spanBottom] = visibleSpan();
    const int top = m_offsets[size_t(index)], bottom = top + heightOf(index);
    int delta = 0;
    if (top < spanTop)
        delta = top - spanTop;
    else if (bottom > spanBottom)
        delta = std::min(top - spanTop, bottom - spanBottom);
    if (QScrollBar *scrollBar = bar(); delta != 0 && scrollBar)
        scrollBar->setValue(scrollBar->value() + delta);
    relayout();
}

bool LazyRows::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange) {
        findScrollArea();
        queueRelayout();
    }
    return QWidget::event(event);
}

void LazyRows::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void LazyRows::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    queueRelayout();
}

void LazyRows::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    findScrollArea();
    relayout();
}

bool LazyRows::eventFilter(QObject *watched, QEvent *event)
{
    if (m_viewport && watched == m_viewport && event->type() == QEvent::Resize)
        queueRelayout();
    return QWidget::eventFilter(watched, event);
}

} // namespace Ui
