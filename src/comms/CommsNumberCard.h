#pragma once

// One number (phone line) of a channel on the channel screen.

#include "comms/CommsKit.h"
#include "comms/CommsRecords.h"

namespace Comms {

class CommsNumberCard : public CommsCard {
    Q_OBJECT
public:
    CommsNumberCard(const QString &channelKey, const CommsNumber &number, bool single, const QString &word,
                    QWidget *parent = nullptr);
};

} // namespace Comms
