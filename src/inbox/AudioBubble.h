#pragma once

// The row that plays an audio or voice attachment: play/pause, a fixed
// decorative waveform and the duration, or in its place why it could not be
// played.

#include "inbox/AudioPlayer.h"
#include "records/ThreadMessage.h"

#include <QWidget>

class QLabel;

namespace Ui {
class IconButton;
}

namespace Inbox {

class AudioBubble : public QWidget {
    Q_OBJECT
public:
    AudioBubble(const Models::ThreadAttachment &att, bool outbound, QWidget *parent = nullptr);

    AudioPlayer &player() { return m_player; }
    Ui::IconButton *button() const { return m_button; }
    // The line under the waveform.
    QString statusText() const;
    // Bar i is (7 * i mod 12) + 4 points high.
    static int barHeight(int i) { return (7 * i) % 12 + 4; }

private:
    void refresh();

    Models::ThreadAttachment m_att;
    bool m_outbound;
    AudioPlayer m_player;
    Ui::IconButton *m_button;
    QLabel *m_status;
};

} // namespace Inbox
