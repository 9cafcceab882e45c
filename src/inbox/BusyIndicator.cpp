/*
 * Draws a faint full ring with a brighter arc turning on it. The timer moves the angle and asks
 * for a repaint, and it runs only while the widget is shown.
 */
#include "inbox/BusyIndicator.h"

#include "ui/Theme.h"

#include <QPainter>

namespace Inbox {

BusyIndicator::BusyIndicator(int size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setFixedSize(size, size);
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // 24 degrees every 40 ms makes a full turn in 15 steps, or 600 ms.
        m_angle = (m_angle + 24) % 360;
        update();
    });
}

void BusyIndicator::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void BusyIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void BusyIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = std::max(2.0, m_size / 9.0);
    const QRectF r = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    const QColor c = m_color.isValid() ? m_color : Ui::Theme::secondaryText();
    p.setPen(QPen(Ui::Theme::withAlpha(c, 0.2), pen));
    p.drawEllipse(r);
    p.setPen(QPen(c, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts sixteenths of a degree, counterclockwise, so the minus sign turns the arc
    // clockwise.
    p.drawArc(r, -m_angle * 16, 100 * 16);
}

} // namespace Inbox
