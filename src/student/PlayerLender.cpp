#include "student/PlayerLender.h"

#include "student/PlayerRetire.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace Student {

PlayerLender::PlayerLender(QObject *parent)
    : QObject(parent), m_player(newPlayer(this)), m_audio(new QAudioOutput(this))
{
    // The output is attached before any source: a source that loads before it
    // has an output would play nothing and end at once.
    m_player->setAudioOutput(m_audio);
}

PlayerLender::~PlayerLender()
{
    if (m_borrower)
        takeBack(m_borrower);
    silencePlayer(m_player);
}

QMediaPlayer *PlayerLender::lend(QObject *borrower)
{
    if (m_borrower && m_borrower != borrower)
        takeBack(m_borrower);
    m_borrower = borrower;
    ++m_loans;
    m_audio->setMuted(false);
    m_audio->setVolume(1.0);
    return m_player;
}

void PlayerLender::takeBack(QObject *borrower)
{
    if (!borrower || m_borrower != borrower)
        return;
    m_borrower = nullptr;
    // Cut first: stopping and clearing report a state change, and the old
    // source may still report late news after that.
    QObject::disconnect(m_player, nullptr, nullptr, nullptr);
    QObject::disconnect(m_audio, nullptr, nullptr, nullptr);
    emit reclaimed(borrower);
    silencePlayer(m_player);
}

} // namespace Student
