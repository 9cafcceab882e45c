#include "clientcard/ChannelChip.h"

#include "clientcard/ClientCardLogic.h"
#include "ui/ChipBadge.h"
#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QPainter>

namespace ClientCard {

ChannelChip::ChannelChip(const Api::ClientChannel &channel, QWidget *parent)
    : QAbstractButton(parent), m_channel(channel), m_color(Ui::ChipBadge::colorFor(channel.instance))
{
    setText(channel.instance);
    setFont(Ui::Theme::font(Ui::TextStyle::caption, QFont::DemiBold));
    setToolTip(channelTooltip(channel));
    setAccessibleName(channel.instance);
    setEnabled(channel.existingThread);
    setCursor(Qt::PointingHandCursor);
}

QSize ChannelChip::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(10 + 12 + 4 + fm.horizontalAdvance(text()) + 10, fm.height() + 10);
}

void ChannelChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Ui::Theme::paintCapsule(p, QRectF(rect()), Ui::Theme::withAlpha(m_color, m_channel.existingThread ? 0.18 : 0.08));
    const QFontMetrics fm(font());
    const QRectF symbol(10, (height() - 12) / 2.0, 12, 12);
    Ui::Icons::paint(p, symbol, channelSymbol(m_channel.instance), m_color);
    p.setFont(font());
    p.setPen(m_color);
    p.drawText(QRectF(26, 0, width() - 26 - 10, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace ClientCard
