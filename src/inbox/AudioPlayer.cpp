#include "inbox/AudioPlayer.h"

#include "inbox/MediaFiles.h"
#include "platform/MediaRelay.h"
#include "platform/MediaStreams.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace Inbox {

AudioPlayer::AudioPlayer(QObject *parent) : QObject(parent) {}

AudioPlayer::~AudioPlayer()
{
    if (m_player)
        m_player->stop();
}

void AudioPlayer::setPlaying(bool on)
{
    if (m_playing == on)
        return;
    m_playing = on;
    emit playingChanged(on);
}

void AudioPlayer::toggle(const QString &address)
{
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
        if (!m_output)
            m_output = std::make_unique<QAudioOutput>();
        // The old player and its end watch go together; the new one gets exactly one.
        Platform::preferCurlForMediaStreams(); // before the first player's source
        m_player = std::make_unique<QMediaPlayer>();
        m_player->setAudioOutput(m_output.get());
        connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia) {
                setPlaying(false);
                m_player->stop();
                m_player->setPosition(0);
            }
        });
        m_player->setSource(Platform::playableUrl(url));
        m_currentUrl = address;
    }
    m_player->play();
    setPlaying(true);
}

} // namespace Inbox
