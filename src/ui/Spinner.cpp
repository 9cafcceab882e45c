/*
 * Draws twelve fading spokes whose darkest one moves on a place at each timer tick. Running state
 * and visibility together decide whether the timer goes: setRunning, showEvent and hideEvent end
 * in updateTimer, where it is started and stopped. A tick advances m_step, and paintEvent turns
 * that step into an opacity for each spoke.
 */
#include "ui/Spinner.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QTimerEvent>
#include <cmath>

namespace Ui {

namespace {
constexpr int kSpokes = 12;
constexpr int kStepMs = 80; // about one turn a second

// Ties go up: 20 gives 24 and 28 gives 32, while 19, zero and negative values give 16.
int nearestDiameter(int diameter)
{
    if (diameter < 20)
        return 16;
    if (diameter < 28)
        return 24;
    return 32;
}
} // namespace

Spinner::Spinner(int diameter, QWidget *parent) : QWidget(parent), m_diameter(nearestDiameter(diameter))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QStringLiteral("Загрузка"));
}

void Spinner::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    m_step = 0;
    updateTimer();
    update();
}

void Spinner::setDiameter(int diameter)
{
    const int d = nearestDiameter(diameter);
    if (d == m_diameter)
        return;
    m_diameter = d;
    updateGeometry();
    update();
}

void Spinner::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize Spinner::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void Spinner::updateTimer()
{
    if (m_running && isVisible()) {
        // A timer already going is left alone, so a repeated call does not restart the current
        // interval.
        if (!m_timer.isActive())
            m_timer.start(kStepMs, this);
    } else {
        m_timer.stop();
    }
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

void Spinner::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    m_step = (m_step + 1) % kSpokes;
    update();
}

void Spinner::paintEvent(QPaintEvent *)
{
    if (!m_running)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const qreal side = std::min(width(), height());
    const qreal outer = side / 2;
    const qreal inner = outer * 0.45;
    const qreal thickness = std::max<qreal>(1.5, side / 10.0);
    const QColor base = m_color.isValid() ? m_color : Theme::secondaryText();
    p.translate(QRectF(rect()).center());
    QPen pen(base, thickness, Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The head spoke is the darkest; the ones behind it fade out.
        const int age = (m_step - i + kSpokes) % kSpokes;
        // With m_step 3, spoke 3 has age 0 and full opacity, spoke 2 has age 1, and spoke 4 has
        // age 11, which leaves 0.2 of the base alpha.
        QColor c = base;
        c.setAlphaF(base.alphaF() * (1.0 - 0.8 * age / (kSpokes - 1)));
        pen.setColor(c);
        p.setPen(pen);
        const qreal angle = i * 2 * M_PI / kSpokes - M_PI / 2;
        const qreal cosA = std::cos(angle);
        const qreal sinA = std::sin(angle);
        // The round caps add half the thickness at both ends, so the line is shortened by that
        // much.
        const qreal r1 = inner + thickness / 2;
        const qreal r2 = outer - thickness / 2;
        p.drawLine(QPointF(r1 * cosA, r1 * sinA), QPointF(r2 * cosA, r2 * sinA));
    }
}

} // namespace Ui
