#pragma once

// A channel chip of the dialogs card: the instance key with its symbol on a
// capsule in the channel's colour; enabled only for an existing dialog.

#include "ui/ChannelCapsule.h"

namespace ClientCard {

class ChannelChip : public Ui::ChannelCapsule {
    Q_OBJECT
public:
    ChannelChip(const Api::ClientChannel &channel, QWidget *parent = nullptr);
};

} // namespace ClientCard
