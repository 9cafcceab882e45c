#pragma once

// The screen of one channel: its numbers, chart, senders and history.

#include "comms/CommsHeader.h"

namespace Comms {

class CommsCenterModel;
class CommsChannelModel;

class CommsChannelScreen : public CommsPage {
    Q_OBJECT
public:
    CommsChannelScreen(CommsCenterModel &center, CommsChannelModel &model, QWidget *parent = nullptr);

private:
    void scheduleRebuild();
    void rebuild();

    CommsCenterModel &m_center;
    CommsChannelModel &m_model;
    bool m_rebuildPending = false;
};

} // namespace Comms
