#pragma once

// The one media player of a window and its sound output, lent to the lesson
// on screen. Building a player and its media pipeline for every lesson and
// tearing it down again leaves the heap in small holes that are never given
// back, so a window that opens one lesson after another keeps one player and
// lends it to each lesson in turn.
//
// A lesson gets the player stopped, without a source, at full volume and not
// muted. When it is taken back (the lesson gives it back, or the next lesson
// borrows it first) every connection to the player's and the output's
// signals is cut before the player is stopped and cleared: nothing the
// player reports afterwards reaches the lesson before.

#include "base/MallocTuning.h"

#include <QObject>
#include <QPointer>

class QAudioOutput;
class QMediaPlayer;

namespace Student {

class PlayerLender : public QObject {
    Q_OBJECT
public:
    explicit PlayerLender(QObject *parent = nullptr);
    ~PlayerLender() override;

    // Gives the player to `borrower`; the one who had it loses it first.
    QMediaPlayer *lend(QObject *borrower);
    // Takes the player back from `borrower` (nothing when another has it).
    void takeBack(QObject *borrower);

    QMediaPlayer *player() const { return m_player; }
    QAudioOutput *audioOutput() const { return m_audio; }
    QObject *borrower() const { return m_borrower; }
    // How many times the player was lent.
    quint64 loans() const { return m_loans; }

signals:
    // `borrower` no longer has the player; its connections to it are already cut.
    void reclaimed(QObject *borrower);

private:
    // Each source still builds a media pipeline of its own and tears it down.
    Lumera::HeapTopGivenBack m_heapTop;
    QMediaPlayer *m_player;
    QAudioOutput *m_audio;
    QPointer<QObject> m_borrower;
    quint64 m_loans = 0;
};

} // namespace Student
