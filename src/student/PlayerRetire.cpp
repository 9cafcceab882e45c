#include "student/PlayerRetire.h"

#include <QMediaPlayer>
#include <QUrl>

namespace Student {

void silencePlayer(QMediaPlayer *player)
{
    if (!player)
        return;
    player->stop();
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
