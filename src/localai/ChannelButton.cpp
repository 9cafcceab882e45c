/*
 * Sets up a channel's capsule with its symbol, its title and a tool tip telling whether a dialog
 * exists; clicks are left to the creator.
 */
#include "localai/ChannelButton.h"

#include "localai/DetailLogic.h"
#include "ui/Theme.h"

namespace LocalAI {

ChannelButton::ChannelButton(const Api::ClientChannel &channel, QWidget *parent)
    : Ui::ChannelCapsule(channel, channelSymbol(channel.instance), 5, parent)
{
    setText(channelTitle(channel));
    setFont(Ui::Theme::font(Ui::TextStyle::caption));
    setToolTip(channel.existingThread ? QStringLiteral("Открыть диалог") : QStringLiteral("Диалога ещё нет"));
    setAccessibleName(text());
}

} // namespace LocalAI
