/*
 * Draws a chip key as coloured text on a tinted capsule. Size and colour are worked out from the
 * key on each call by static functions that need no widget, so other painting code can use them
 * too. The widget itself holds just the key and centres the chip in its area.
 */
#include "ui/ChipBadge.h"

#include "records/ChatThread.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace Ui {

namespace {
constexpr qreal kPadX = 5;
constexpr qreal kPadY = 1;

QFont chipFont()
{
    return Theme::font(TextStyle::caption2, QFont::DemiBold);
}
} // namespace

ChipBadge::ChipBadge(const QString &key, QWidget *parent) : QWidget(parent), m_key(key)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ChipBadge::setKey(const QString &key)
{
    m_key = key;
    updateGeometry();
    update();
}

QColor ChipBadge::color() const
{
    return colorFor(m_key);
}

QColor ChipBadge::colorFor(const QString &key)
{
    return colorFromHex(Models::AdminChatChipPalette::hex(key));
}

QSize ChipBadge::sizeFor(const QString &key)
{
    const QFontMetricsF fm(chipFont());
    // toSize rounds to the nearest pixel, so a text 20.4 wide plus 10 of padding would give 30;
    // the extra pixel makes it 31 and leaves room for the text.
    return QSizeF(fm.horizontalAdvance(key) + 2 * kPadX, fm.height() + 2 * kPadY).toSize() + QSize(1, 0);
}

QSize ChipBadge::sizeHint() const
{
    return sizeFor(m_key);
}

void ChipBadge::paint(QPainter &p, QPointF topLeft, const QString &key)
{
    const QColor c = colorFor(key);
    const QRectF r(topLeft, QSizeF(sizeFor(key)));
    Theme::paintCapsule(p, r, Theme::withAlpha(c, Alpha::chip));
    p.save();
    p.setFont(chipFont());
    p.setPen(c);
    p.drawText(r, Qt::AlignCenter, key);
    p.restore();
}

void ChipBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QSize s = sizeFor(m_key);
    paint(p, QPointF((width() - s.width()) / 2.0, (height() - s.height()) / 2.0), m_key);
}

} // namespace Ui
