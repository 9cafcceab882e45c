#include "localai/ChannelButton.h"

#include "localai/DetailLogic.h"
#include "ui/ChipBadge.h"
#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QPainter>

namespace LocalAI {

ChannelButton::ChannelButton(const Api::ClientChannel &channel, QWidget *parent)
    : QAbstractButton(parent), m_channel(channel), m_color(Ui::ChipBadge::colorFor(channel.instance))
{
    setText(channelTitle(channel));
    setFont(Ui::Theme::font(Ui::TextStyle::caption));
    setToolTip(channel.existingThread ? QStringLiteral("Открыть диалог") : QStringLiteral("Диалога ещё нет"));
    setAccessibleName(text());
    setEnabled(channel.existingThread);
    setCursor(Qt::PointingHandCursor);
}

QSize ChannelButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(10 + 12 + 5 + fm.horizontalAdvance(text()) + 10, fm.height() + 10);
}

void ChannelButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Ui::Theme::paintCapsule(p, QRectF(rect()), Ui::Theme::withAlpha(m_color, fillOpacity()));
    Ui::Icons::paint(p, QRectF(10, (height() - 12) / 2.0, 12, 12), channelSymbol(m_channel.instance), m_color);
    p.setFont(font());
    p.setPen(m_color);
    p.drawText(QRectF(27, 0, width() - 27 - 10, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace LocalAI
