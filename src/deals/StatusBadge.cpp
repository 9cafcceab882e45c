/*
 * Measures and draws a status as a small capsule. The static sizeFor() and paint() need no widget,
 * so other code can put the same badge into its own painting; the widget adds a stored status and
 * calls these two. Both use the same label and font, which keeps the text inside the capsule.
 */
#include "deals/StatusBadge.h"

#include "ui/Theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace Deals {

namespace {
constexpr int kPadX = 7;
constexpr int kPadY = 2;

QFont badgeFont()
{
    return Ui::Theme::font(Ui::TextStyle::caption2, QFont::DemiBold);
}
} // namespace

QColor toneColor(StatusTone tone)
{
    switch (tone) {
    case StatusTone::orange:
        return Ui::Theme::orange();
    case StatusTone::green:
        return Ui::Theme::green();
    case StatusTone::purple:
        return QColor(175, 82, 222);
    case StatusTone::red:
        return Ui::Theme::red();
    // Shares the return after the switch, which also covers a value outside the listed tones.
    case StatusTone::secondary:
        break;
    }
    return Ui::Theme::secondaryText();
}

StatusBadge::StatusBadge(const QString &status, QWidget *parent) : QWidget(parent), m_status(status)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusBadge::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    // A new label may have another width, so the layout must ask for the hint again; a repaint
    // alone would keep the old size.
    updateGeometry();
    update();
}

QSize StatusBadge::sizeFor(const QString &status)
{
    const QFontMetrics fm(badgeFont());
    return QSize(fm.horizontalAdvance(DealStatusMeta::label(status)) + 2 * kPadX, fm.height() + 2 * kPadY);
}

QSize StatusBadge::sizeHint() const
{
    return sizeFor(m_status);
}

void StatusBadge::paint(QPainter &p, QPointF topLeft, const QString &status)
{
    const QColor color = toneColor(DealStatusMeta::tone(status));
    const QRectF r(topLeft, QSizeF(sizeFor(status)));
    // The painter belongs to the caller: its font, pen and render hint are put back afterwards.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    Ui::Theme::paintCapsule(p, r, Ui::Theme::withAlpha(color, 0.14));
    p.setFont(badgeFont());
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, DealStatusMeta::label(status));
    p.restore();
}

void StatusBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QPointF(0, (height() - sizeHint().height()) / 2.0), m_status);
}

} // namespace Deals
