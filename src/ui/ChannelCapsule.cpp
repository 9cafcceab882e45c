/*
 * Sizes and paints a channel button by hand: the colour comes from the channel's instance through
 * ChipBadge::colorFor, while the enabled state and the strength of the fill both follow
 * existingThread.
 */
#include "ui/ChannelCapsule.h"

#include "ui/ChipBadge.h"
#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QPainter>

namespace Ui {

namespace {
constexpr int kPadding = 10;
constexpr int kSymbol = 12;
} // namespace

ChannelCapsule::ChannelCapsule(const Api::ClientChannel &channel, const QString &symbol, int textGap, QWidget *parent)
    : QAbstractButton(parent), m_channel(channel), m_symbol(symbol), m_color(ChipBadge::colorFor(channel.instance)),
      m_textGap(textGap)
{
    setEnabled(channel.existingThread);
    setCursor(Qt::PointingHandCursor);
}

QSize ChannelCapsule::sizeHint() const
{
    const QFontMetrics fm(font());
    // Adds up the same run that paintEvent lays out, so the two must change together: with a
    // textGap of 4 the text starts at 10 + 12 + 4 = 26.
    return QSize(kPadding + kSymbol + m_textGap + fm.horizontalAdvance(text()) + kPadding, fm.height() + 10);
}

void ChannelCapsule::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Theme::paintCapsule(p, QRectF(rect()), Theme::withAlpha(m_color, fillOpacity()));
    Icons::paint(p, QRectF(kPadding, (height() - kSymbol) / 2.0, kSymbol, kSymbol), m_symbol, m_color);
    p.setFont(font());
    p.setPen(m_color);
    const int textLeft = kPadding + kSymbol + m_textGap;
    p.drawText(QRectF(textLeft, 0, width() - textLeft - kPadding, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace Ui
