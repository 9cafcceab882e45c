#include "ui/CardFrame.h"

#include "ui/Theme.h"

#include <QPainter>

namespace Ui {

CardFrame::CardFrame(QWidget *parent) : QFrame(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setContentsMargins(kShadowMargin, kShadowMargin - 4, kShadowMargin, kShadowMargin + 4);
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
    return QRectF(rect()).adjusted(kShadowMargin, kShadowMargin - 4, -kShadowMargin, -kShadowMargin - 4);
}

void CardFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    Theme::paintCard(p, faceRect(), m_radius, m_shadow);
}

} // namespace Ui
