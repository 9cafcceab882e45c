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

protected:
    void showEvent(QShowEvent *event) override;

private:
    // A poll's answer (the screen polls also while hidden) is made now when
    // shown, else once it is shown again.
    void scheduleRebuild();
    void rebuild();

    CommsCenterModel &m_center;
    CommsChannelModel &m_model;
    bool m_rebuildPending = false;
    bool m_stale = false; // a change came while hidden
};

} // namespace Comms
