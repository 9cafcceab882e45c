/*
 * Builds media players and shuts them down: retirePlayer cuts connections before it calls
 * silencePlayer, so the state changes of the stop reach no listener.
 */
#include "student/PlayerRetire.h"

#include "platform/MediaStreams.h"

#include <QMediaPlayer>
#include <QUrl>

namespace Student {

QMediaPlayer *newPlayer(QObject *parent)
{
    Platform::preferCurlForMediaStreams();
    return new QMediaPlayer(parent);
}

void silencePlayer(QMediaPlayer *player)
{
    if (!player)
        return;
    player->stop();
    // Silencing a player that holds no source leaves the source alone.
    if (!player->source().isEmpty())
        player->setSource(QUrl());
}

void retirePlayer(QMediaPlayer *player)
{
    if (!player)
        return;
    QObject::disconnect(player, nullptr, nullptr, nullptr);
    silencePlayer(player);
    player->deleteLater();
}

} // namespace Student
