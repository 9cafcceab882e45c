#pragma once

// What a media player has told of the source it holds now. Qt 6.4's player
// keeps error() and errorString() across setSource: a player that once
// failed reports that failure for every later source until it fails or is
// deleted. Whoever decides from the player's error reads it here instead: a
// failure counts from when it is told, for the source it was told for, and
// a new source starts without one.

#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

namespace Student {

class SourceFault : public QObject {
    Q_OBJECT
public:
    // Watches `player` from now on: what it held before is not counted.
    explicit SourceFault(QMediaPlayer *player, QObject *parent = nullptr);

    // Watches another player (or none), from now on.
    void watch(QMediaPlayer *player);

    // The failure told for the player's current source (NoError when none).
    QMediaPlayer::Error error() const;
    QString errorString() const;
    bool failed() const { return error() != QMediaPlayer::NoError; }

private:
    void told(QMediaPlayer::Error error);
    void sourceSet(const QUrl &source);

    QPointer<QMediaPlayer> m_player;
    QMetaObject::Connection m_errors;
    QMetaObject::Connection m_sources;
    QMediaPlayer::Error m_error = QMediaPlayer::NoError;
    QString m_text;
    QUrl m_source;        // what the failure was told for
    quint64 m_changes = 0;
    quint64 m_toldAt = 0; // m_changes when it was told
};

} // namespace Student
