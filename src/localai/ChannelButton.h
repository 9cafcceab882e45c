#pragma once

// A messenger channel of the client as a capsule button; pressed, it opens
// the channel's dialog (when there is one).

#include "ui/ChannelCapsule.h"

namespace LocalAI {

class ChannelButton : public Ui::ChannelCapsule {
    Q_OBJECT
public:
    explicit ChannelButton(const Api::ClientChannel &channel, QWidget *parent = nullptr);
};

} // namespace LocalAI
