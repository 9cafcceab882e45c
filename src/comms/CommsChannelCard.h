#pragma once

// One outgoing channel on the main screen: verdict, totals, note and a row per number.

#include "comms/CommsKit.h"
#include "comms/CommsRecords.h"

namespace Comms {

class CommsChannelCard : public CommsCard {
    Q_OBJECT
public:
    CommsChannelCard(const CommsChannel &channel, const QString &word, QWidget *parent = nullptr);

private:
    QWidget *numberRow(const CommsNumber &number);
};

} // namespace Comms
