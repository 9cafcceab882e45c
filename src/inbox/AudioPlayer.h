#pragma once

// One voice message's player: play, pause, resume; at the end it stops and
// goes back to the start. Each bubble has its own, so several can play.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace Platform {
class MediaPlayer;
}

namespace Inbox {

class AudioPlayer : public QObject {
    Q_OBJECT
public:
    explicit AudioPlayer(QObject *parent = nullptr);
    ~AudioPlayer() override;

    bool isPlaying() const { return m_playing; }
    const std::optional<QString> &currentUrl() const { return m_currentUrl; }
    // Pauses while playing (whatever the address); otherwise plays `url`,
    // resuming the same address where it paused. An address that is not
    // http(s) or a local file plays nothing.
    void toggle(const QString &url);
    Platform::MediaPlayer *player() const { return m_player.get(); } // tests

signals:
    void playingChanged(bool playing);

private:
    void setPlaying(bool on);

    std::unique_ptr<Platform::MediaPlayer> m_player;
    std::optional<QString> m_currentUrl;
    bool m_playing = false;
};

} // namespace Inbox
