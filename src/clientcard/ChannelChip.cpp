/*
 * Fills a channel capsule from one channel record, whose instance key gives the text, the
 * accessible name and the symbol.
 */
#include "clientcard/ChannelChip.h"

#include "clientcard/ClientCardLogic.h"
#include "ui/Theme.h"

namespace ClientCard {

ChannelChip::ChannelChip(const Api::ClientChannel &channel, QWidget *parent)
    : Ui::ChannelCapsule(channel, channelSymbol(channel.instance), 4, parent)
{
    setText(channel.instance);
    setFont(Ui::Theme::font(Ui::TextStyle::caption, QFont::DemiBold));
    setToolTip(channelTooltip(channel));
    setAccessibleName(channel.instance);
}

} // namespace ClientCard
