#include "inbox/AudioPlayer.h"

#include "inbox/MediaFiles.h"
#include "platform/MediaPlayer.h"

#include <QUrl>

namespace Inbox {

AudioPlayer::AudioPlayer(QObject *parent) : QObject(parent) {}

AudioPlayer::~AudioPlayer() = default; // the player's engine goes down off this thread

void AudioPlayer::setPlaying(bool on)
{
    if (m_playing == on)
        return;
    m_playing = on;
    emit playingChanged(on);
}

void AudioPlayer::toggle(const QString &address)
{
    using Platform::MediaPlayer;
    if (m_playing) {
        if (m_player)
            m_player->pause();
        setPlaying(false);
        return;
    }
    if (!m_currentUrl || *m_currentUrl != address) {
        const QUrl url(address, QUrl::StrictMode);
        if (!isWebUrl(url) && !url.isLocalFile())
            return;
        // The old player and its end watch go together; the new one gets exactly one.
        m_player = std::make_unique<MediaPlayer>(MediaPlayer::Kind::audio);
        connect(m_player.get(), &MediaPlayer::stateChanged, this, [this](MediaPlayer::State state) {
            // At the end, or failed: it stops and goes back to the start.
            if (state == MediaPlayer::State::ended) {
                setPlaying(false);
                m_player->pause();
                m_player->seek(0);
            } else if (state == MediaPlayer::State::failed) {
                setPlaying(false);
            }
        });
        m_player->load(url);
        m_currentUrl = address;
    } else if (m_player->state() == MediaPlayer::State::failed) {
        m_player->reload();
    }
    m_player->play();
    setPlaying(true);
}

} // namespace Inbox
