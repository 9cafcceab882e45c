/*
 * Paints a card face inset from the widget's edges, with the shadow in the room left around it.
 * shadowMargins() decides that room, and both faceRect() and the painting follow from it.
 */
#include "ui/CardFrame.h"

#include "ui/Theme.h"

#include <QPainter>

namespace Ui {

namespace {
// The floating card's shadow: blurred over 24 points, 10 points down.
constexpr int kFloatingBlur = 24;
constexpr int kFloatingDrop = 10;
} // namespace

CardFrame::CardFrame(QWidget *parent) : QFrame(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Starts the content at the face's edge, not under the shadow.
    setContentsMargins(shadowMargins());
}

QMargins CardFrame::shadowMargins() const
{
    // The drop moves room from top to bottom: 24 at the sides, 14 above and 34 below.
    if (m_floating)
        return {kFloatingBlur, kFloatingBlur - kFloatingDrop, kFloatingBlur, kFloatingBlur + kFloatingDrop};
    return {kShadowMargin, kShadowMargin - 4, kShadowMargin, kShadowMargin + 4};
}

void CardFrame::setFloating(bool floating)
{
    if (floating == m_floating)
        return;
    // The painted face changes, but contents margins set earlier do not, so the caller adjusts
    // them.
    m_floating = floating;
    update();
}

void CardFrame::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void CardFrame::setShadow(bool shadow)
{
    m_shadow = shadow;
    update();
}

QRectF CardFrame::faceRect() const
{
    const QMargins room = shadowMargins();
    return QRectF(rect()).adjusted(room.left(), room.top(), -room.right(), -room.bottom());
}

void CardFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_floating && m_shadow) {
        Theme::paintShadow(p, faceRect(), m_radius, kFloatingBlur, QPointF(0, kFloatingDrop), QColor(0, 0, 0, 38));
        // The shadow is already drawn, so the card is asked for none.
        Theme::paintCard(p, faceRect(), m_radius, false);
        return;
    }
    Theme::paintCard(p, faceRect(), m_radius, m_shadow);
}

} // namespace Ui
