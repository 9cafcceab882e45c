/*
 * Paints the drop highlight by hand: a rounded panel washed over the dialog, a brand-coloured
 * frame, and an icon with a caption centred in it as one group.
 */
#include "inbox/DropOverlay.h"

#include "ui/IconRegistry.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace Inbox {

DropOverlay::DropOverlay(QWidget *parent) : QWidget(parent)
{
    // Mouse events fall through to the widgets underneath, so the overlay can cover the dialog
    // without blocking it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
}

void DropOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor brand = Ui::Style::brand();
    // 8 is the margin and 1.5 half of the 3-wide pen: the stroke is centred on its path, so its
    // outer edge lies exactly 8 from the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(8 + 1.5, 8 + 1.5, -8 - 1.5, -8 - 1.5);
    QPainterPath path;
    path.addRoundedRect(r, 12, 12);
    p.fillPath(path, Ui::Theme::withAlpha(Ui::Theme::windowBackground(), 0.85));
    p.fillPath(path, Ui::Theme::withAlpha(brand, 0.08));
    p.setPen(QPen(brand, 3));
    p.drawPath(path);

    const QFont font = Ui::Theme::font(Ui::TextStyle::title3, QFont::DemiBold);
    const QString label = QStringLiteral("Отпустите — отправим файл");
    const QFontMetrics fm(font);
    const int icon = 26;
    const int gap = 10;
    const int total = icon + gap + fm.horizontalAdvance(label);
    const QPointF origin(r.center().x() - total / 2.0, r.center().y());
    Ui::Icons::paint(p, QRectF(origin.x(), origin.y() - icon / 2.0, icon, icon), QStringLiteral("arrow.down.doc"), brand);
    p.setFont(font);
    p.setPen(brand);
    p.drawText(QRectF(origin.x() + icon + gap, r.top(), total, r.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
}

} // namespace Inbox
