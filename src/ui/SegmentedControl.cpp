/*
 * Draws a row of segments and lets mouse or keyboard pick exactly one of them. Painting and hit
 * testing both take their geometry from segmentRect(), which works it out from the present widget
 * size and font, so what is drawn and what is clicked can't drift apart. Clicks and keys go
 * through setCurrentIndex(), which drops invalid and repeated indexes before it repaints and
 * signals. The hovered index is kept apart from the current one and affects painting alone.
 */
#include "ui/SegmentedControl.h"

#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace Ui {

namespace {
constexpr int kInset = 2;      // between the track and a segment's plate
constexpr int kPadding = 14;   // each side of a segment's text
constexpr int kTightPadding = 6; // the same in a narrowed control
constexpr int kFocusRing = 2;  // room kept around the track for the focus ring
} // namespace

SegmentedControl::SegmentedControl(QWidget *parent) : SegmentedControl(QStringList(), parent) {}

SegmentedControl::SegmentedControl(const QStringList &segments, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("segmentedControl"));
    setFont(Theme::font(TextStyle::callout, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Tab reaches it; a click does not take the focus away from a field.
    setFocusPolicy(Qt::TabFocus);
    // Without tracking, move events arrive only while a button is held, and the hover plate would
    // never follow a free pointer.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setSegments(segments);
}

// The index is kept by position, not by text: with index 1 current, a new list of three keeps 1
// and sends no signal even if the text there differs. With index 3 current, a list of two moves it
// to 0 and signals. The hover is dropped because its index may lie past the new end. The signal
// goes last, so its receivers see the new segments and index together.
void SegmentedControl::setSegments(const QStringList &segments)
{
    m_segments = segments;
    m_hovered = -1;
    const int before = m_current;
    if (m_segments.isEmpty())
        m_current = -1;
    else if (m_current < 0 || m_current >= count())
        m_current = 0;
    updateGeometry();
    update();
    if (m_current != before)
        emit currentChanged(m_current);
}

void SegmentedControl::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == m_current)
        return;
    m_current = index;
    update();
    emit currentChanged(index);
}

// The width each segment needs for all to be equal: the widest text, rounded up, plus 14 on each
// side. A widest text of 50.3 gives 51 + 28 = 79.
int SegmentedControl::segmentWidth() const
{
    const QFontMetricsF fm(font());
    qreal widest = 0;
    for (const QString &s : m_segments)
        widest = std::max(widest, fm.horizontalAdvance(s));
    return qCeil(widest) + 2 * kPadding;
}

QSize SegmentedControl::sizeHint() const
{
    const QFontMetricsF fm(font());
    const int h = qCeil(fm.height()) + 12 + 2 * kInset;
    // An empty control is sized as if it had one segment without text. Three segments of 79 give
    // 237 + 4 = 241, and the focus ring's room brings it to 245.
    const int w = std::max(1, count()) * segmentWidth() + 2 * kInset;
    return {w + 2 * kFocusRing, h + 2 * kFocusRing};
}

// Sums each text's own width instead of repeating the widest. Texts of 51, 30 and 20 give 63 + 42
// + 32 = 137, plus 8 for inset and ring: 145, against a preferred 245.
QSize SegmentedControl::minimumSizeHint() const
{
    const QFontMetricsF fm(font());
    qreal w = 0;
    for (const QString &s : m_segments)
        w += qCeil(fm.horizontalAdvance(s)) + 2 * kTightPadding;
    return {std::min(sizeHint().width(), int(w) + 2 * kInset + 2 * kFocusRing), sizeHint().height()};
}

QRect SegmentedControl::segmentRect(int index) const
{
    if (index < 0 || index >= count())
        return {};
    const QRect track = rect().adjusted(kFocusRing, kFocusRing, -kFocusRing, -kFocusRing);
    const QRect inner = track.adjusted(kInset, kInset, -kInset, -kInset);
    if (inner.width() >= count() * segmentWidth()) {
        // Equal widths over the whole inner width (the widget may be stretched).
        const int left = inner.left() + inner.width() * index / count();
        // Both edges come from the same formula, so each segment begins exactly where the one
        // before ends and rounding leaves no gap. An inner width of 239 over three segments has
        // edges at 0, 79, 159 and 239, which makes widths of 79, 80 and 80.
        const int right = inner.left() + inner.width() * (index + 1) / count();
        return QRect(left, inner.top(), right - left, inner.height());
    }
    // Narrowed: each segment gets its text's width and an equal share of the rest.
    const QFontMetricsF fm(font());
    QList<int> widths;
    int texts = 0;
    for (const QString &s : m_segments) {
        widths << qCeil(fm.horizontalAdvance(s));
        texts += widths.last();
    }
    // Negative when the control is squeezed below the width of its texts; the shares then take
    // width away, and paintEvent() elides what no longer fits.
    const int spare = inner.width() - texts;
    int left = inner.left();
    for (int i = 0; i < index; ++i)
        left += widths[i] + spare * (i + 1) / count() - spare * i / count();
    // The share is a difference of running totals, so the shares add up to the spare width
    // exactly: 37 over three segments is split 12, 12 and 13.
    const int w = widths[index] + spare * (index + 1) / count() - spare * index / count();
    return QRect(left, inner.top(), w, inner.height());
}

// Gives -1 on the inset and the ring's margin too, as these belong to no segment.
int SegmentedControl::segmentAt(const QPoint &pos) const
{
    for (int i = 0; i < count(); ++i) {
        if (segmentRect(i).contains(pos))
            return i;
    }
    return -1;
}

void SegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (!isEnabled())
        p.setOpacity(0.45);
    const QRectF track = QRectF(rect()).adjusted(kFocusRing, kFocusRing, -kFocusRing, -kFocusRing);
    const qreal radius = 8;
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::quaternaryFill());
    p.drawRoundedRect(track, radius, radius);

    if (hasFocus()) {
        QPen ring(Theme::withAlpha(Theme::brand(), 0.5), kFocusRing);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        // Moved out by 1 with a pen 2 wide, the ring covers the 2 pixels from the track's edge to
        // the widget's edge, just the room kFocusRing keeps.
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), radius + 1, radius + 1);
    }

    // Hairlines between two unselected segments.
    p.setPen(QPen(Theme::separator(), 1));
    for (int i = 1; i < count(); ++i) {
        // The line at i parts segments i - 1 and i, so both edges of the current plate go without
        // one. With four segments and index 1 current, only the line before segment 3 is drawn.
        if (i == m_current || i - 1 == m_current)
            continue;
        const QRect r = segmentRect(i);
        p.drawLine(QPointF(r.left() + 0.5, r.top() + 5), QPointF(r.left() + 0.5, r.bottom() - 4));
    }

    p.setFont(font());
    for (int i = 0; i < count(); ++i) {
        const QRectF r = QRectF(segmentRect(i));
        if (i == m_current) {
            p.setPen(QPen(Theme::separator(), 0.5));
            p.setBrush(Theme::surface());
            p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius - kInset, radius - kInset);
        } else if (i == m_hovered && isEnabled()) {
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::quaternaryFill());
            p.drawRoundedRect(r, radius - kInset, radius - kInset);
        }
        p.setPen(i == m_current ? Theme::primaryText() : Theme::secondaryText());
        const QString text =
            QFontMetricsF(font()).elidedText(m_segments.at(i), Qt::ElideRight, r.width() - 4);
        p.drawText(r, Qt::AlignCenter, text);
    }
}

// The choice is made on the press, not the release. A left press that hits no segment is still
// accepted, so it doesn't travel on to the parent.
void SegmentedControl::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int index = segmentAt(event->position().toPoint());
    if (index >= 0)
        setCurrentIndex(index);
    event->accept();
}

void SegmentedControl::mouseMoveEvent(QMouseEvent *event)
{
    const int index = segmentAt(event->position().toPoint());
    if (index != m_hovered) {
        m_hovered = index;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void SegmentedControl::leaveEvent(QEvent *event)
{
    // No further moves arrive once the pointer has left, so the hover plate has to be cleared
    // here.
    if (m_hovered != -1) {
        m_hovered = -1;
        update();
    }
    QWidget::leaveEvent(event);
}

void SegmentedControl::keyPressEvent(QKeyEvent *event)
{
    // With no segments the clamp below would have an upper bound of -1 under its lower bound of 0,
    // which std::clamp doesn't allow.
    if (count() == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int target = m_current;
    switch (event->key()) {
    case Qt::Key_Left: target = rtl ? m_current + 1 : m_current - 1; break;
    case Qt::Key_Right: target = rtl ? m_current - 1 : m_current + 1; break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = count() - 1; break;
    default: QWidget::keyPressEvent(event); return;
    }
    // The ends don't wrap: a step before the first segment is clamped to 0, which
    // setCurrentIndex() ignores as already current.
    setCurrentIndex(std::clamp(target, 0, count() - 1));
    event->accept();
}

void SegmentedControl::focusInEvent(QFocusEvent *event)
{
    update();
    QWidget::focusInEvent(event);
}

void SegmentedControl::focusOutEvent(QFocusEvent *event)
{
    update();
    QWidget::focusOutEvent(event);
}

} // namespace Ui
