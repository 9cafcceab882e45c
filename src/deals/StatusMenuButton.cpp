/*
 * Shows a status as a badge and opens a menu to pick another. A choice is just reported through
 * chosen(): the badge stays as it is until the owner calls setStatus(), and setBusy() marks the
 * time between. The menu is filled once, in the constructor.
 */
#include "deals/StatusMenuButton.h"

#include "deals/DealStatus.h"
#include "deals/StatusBadge.h"
#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QMenu>
#include <QPainter>
#include <QTimer>

namespace Deals {

namespace {
constexpr int kIcon = 10;
constexpr int kGap = 4;
} // namespace

StatusMenuButton::StatusMenuButton(QWidget *parent)
    : QAbstractButton(parent), m_menu(new QMenu(this)), m_spin(new QTimer(this))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (const StatusChoice &choice : statusMenu()) {
        QAction *action = m_menu->addAction(choice.label);
        // Copied, because the lambda outlives the loop's choice.
        const QString key = choice.key;
        connect(action, &QAction::triggered, this, [this, key] { emit chosen(key); });
    }
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_busy)
            m_menu->popup(mapToGlobal(QPoint(0, height())));
    });
    m_spin->setInterval(60);
    connect(m_spin, &QTimer::timeout, this, [this] {
        // 30 degrees every 60 ms make a full turn in 12 ticks, about 0.72 seconds.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void StatusMenuButton::setStatus(const QString &status)
{
    m_status = status;
    setAccessibleName(DealStatusMeta::label(status));
    updateGeometry();
    update();
}

void StatusMenuButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    busy ? m_spin->start() : m_spin->stop();
    update();
}

QSize StatusMenuButton::sizeHint() const
{
    const QSize badge = StatusBadge::sizeFor(m_status);
    return QSize(badge.width() + kGap + kIcon + 2, std::max(badge.height(), kIcon) + 2);
}

void StatusMenuButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSize badge = StatusBadge::sizeFor(m_status);
    StatusBadge::paint(p, QPointF(0, (height() - badge.height()) / 2.0), m_status);
    const QRectF icon(badge.width() + kGap, (height() - kIcon) / 2.0, kIcon, kIcon);
    if (m_busy) {
        p.setPen(QPen(Ui::Theme::secondaryText(), 1.5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock;
        // the minus makes the arc turn clockwise. At m_angle 90 it starts at -1440, which is six
        // o'clock, and spans 270 degrees.
        p.drawArc(icon.adjusted(1, 1, -1, -1), -m_angle * 16, 270 * 16);
    } else {
        Ui::Icons::paint(p, icon.adjusted(1, 1, -1, -1), QStringLiteral("chevron.down"), Ui::Theme::secondaryText());
    }
}

} // namespace Deals
