#pragma once

// The screen of one channel: its numbers, chart, senders and history.

#include "comms/CommsHeader.h"

namespace Ui {
class ShownUpdates;
}

namespace Comms {

class CommsCenterModel;
class CommsChannelModel;

class CommsChannelScreen : public CommsPage {
    Q_OBJECT
public:
    CommsChannelScreen(CommsCenterModel &center, CommsChannelModel &model, QWidget *parent = nullptr);

private:
    void rebuild();

    CommsCenterModel &m_center;
    CommsChannelModel &m_model;
    // A poll's answer (the screen polls also while hidden) is made on the
    // next turn when shown, else once it is shown again.
    Ui::ShownUpdates *m_updates;
};

} // namespace Comms
