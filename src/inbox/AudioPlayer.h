#pragma once

// One voice message's player: play, pause, resume; at the end it stops and
// goes back to the start, its engine let go (and after a while paused too:
// it resumes where it paused). Each bubble has its own, so several can play.

#include <QObject>
#include <QString>
#include <QTimer>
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
    // Why the last ▶ could not play (in Russian); empty while it plays or
    // after it played.
    const QString &failureText() const { return m_failure; }
    const std::optional<QString> &currentUrl() const { return m_currentUrl; }
    // Pauses while playing (whatever the address); otherwise plays `url`,
    // resuming the same address where it paused. An address that is not
    // http(s) or a local file plays nothing.
    void toggle(const QString &url);
    Platform::MediaPlayer *player() const { return m_player.get(); } // tests
    // How long a paused message keeps its engine: 30 s; tests make it shorter.
    static void setPausedHold(int ms);

signals:
    void playingChanged(bool playing);
    void failureChanged(const QString &text);

private:
    void setPlaying(bool on);
    void setFailure(const QString &text);

    std::unique_ptr<Platform::MediaPlayer> m_player;
    std::optional<QString> m_currentUrl;
    bool m_playing = false;
    QString m_failure;
    QTimer m_letGo;
    qint64 m_resumeAt = 0; // where a message let go while paused goes on from
};

} // namespace Inbox
