#include "ui/HoverButton.h"

#include <QEvent>

namespace Ui {

HoverButton::HoverButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // QAbstractButton repaints on its own when it goes down or up.
}

void HoverButton::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    update();
}

void HoverButton::enterEvent(QEnterEvent *event)
{
    setHovered(isEnabled());
    QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent *event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void HoverButton::hideEvent(QHideEvent *event)
{
    // A button hidden under the pointer gets no leave event.
    setHovered(false);
    QAbstractButton::hideEvent(event);
}

void HoverButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        setHovered(isEnabled() && underMouse());
    QAbstractButton::changeEvent(event);
}

} // namespace Ui
