#include "inbox/AudioPlayer.h"

#include "inbox/MediaFiles.h"
#include "platform/MediaPlayer.h"

#include <QTimer>
#include <QUrl>

namespace Inbox {

namespace {
// How long a paused voice message keeps its engine (ms).
int g_pausedHold = 30000;
} // namespace

AudioPlayer::AudioPlayer(QObject *parent) : QObject(parent)
{
    // Paused a while, the engine goes; ▶ opens it again where it paused.
    m_letGo.setSingleShot(true);
    connect(&m_letGo, &QTimer::timeout, this, [this] {
        if (!m_player || m_playing || m_player->state() != Platform::MediaPlayer::State::paused)
            return;
        m_resumeAt = m_player->position();
        m_player->unload();
    });
}

void AudioPlayer::setPausedHold(int ms)
{
    g_pausedHold = std::max(0, ms);
}

AudioPlayer::~AudioPlayer() = default; // the player's engine goes down off this thread

void AudioPlayer::setPlaying(bool on)
{
    if (m_playing == on)
        return;
    m_playing = on;
    emit playingChanged(on);
}

void AudioPlayer::setFailure(const QString &text)
{
    if (m_failure == text)
        return;
    m_failure = text;
    emit failureChanged(text);
}

void AudioPlayer::toggle(const QString &address)
{
    using Platform::MediaPlayer;
    if (m_playing) {
        if (m_player)
            m_player->pause();
        setPlaying(false);
        m_letGo.start(g_pausedHold);
        return;
    }
    m_letGo.stop();
    const QUrl url(address, QUrl::StrictMode);
    if (!isWebUrl(url) && !url.isLocalFile())
        return;
    setFailure(QString());
    if (!m_currentUrl || *m_currentUrl != address) {
        // The old player and its end watch go together; the new one gets exactly one.
        m_player = std::make_unique<MediaPlayer>(MediaPlayer::Kind::audio);
        connect(m_player.get(), &MediaPlayer::stateChanged, this, [this](MediaPlayer::State state) {
            // At the end it stops, and its engine goes: the next ▶ opens it
            // again from the start. A failure stops it too.
            if (state == MediaPlayer::State::ended) {
                setPlaying(false);
                m_resumeAt = 0;
                QTimer::singleShot(0, this, [this] {
                    if (m_player && m_player->state() == MediaPlayer::State::ended)
                        m_player->unload();
                });
            } else if (state == MediaPlayer::State::failed) {
                setPlaying(false);
                setFailure(m_player->failureText());
            }
        });
        m_player->load(url);
        m_currentUrl = address;
    } else if (m_player->state() == MediaPlayer::State::failed) {
        m_player->reload();
    } else if (m_player->state() == MediaPlayer::State::idle || m_player->state() == MediaPlayer::State::ended) {
        m_player->load(url, std::exchange(m_resumeAt, 0));
    }
    m_player->play();
    setPlaying(m_player->state() != MediaPlayer::State::failed);
}

} // namespace Inbox
