#include "student/SourceFault.h"

namespace Student {

SourceFault::SourceFault(QMediaPlayer *player, QObject *parent) : QObject(parent)
{
    watch(player);
}

void SourceFault::watch(QMediaPlayer *player)
{
    disconnect(m_errors);
    disconnect(m_sources);
    m_player = player;
    m_error = QMediaPlayer::NoError;
    m_text.clear();
    m_source = QUrl();
    if (!player)
        return;
    m_errors = connect(player, &QMediaPlayer::errorOccurred, this, &SourceFault::told);
    m_sources = connect(player, &QMediaPlayer::sourceChanged, this, &SourceFault::sourceSet);
}

void SourceFault::told(QMediaPlayer::Error error)
{
    // The player sets its error before it tells it: news that does not match
    // its own state is no failure of what it holds.
    if (!m_player || error == QMediaPlayer::NoError || m_player->error() == QMediaPlayer::NoError)
        return;
    m_error = m_player->error();
    m_text = m_player->errorString();
    m_source = m_player->source();
    m_toldAt = m_changes;
}

void SourceFault::sourceSet(const QUrl &source)
{
    // The player tells the new source once it has set it up; a failure told
    // while it did so, for that source, is the new source's own.
    const bool whileSetting = m_error != QMediaPlayer::NoError && m_toldAt == m_changes && m_source == source;
    ++m_changes;
    if (!whileSetting) {
        m_error = QMediaPlayer::NoError;
        m_text.clear();
        m_source = QUrl();
    }
}

QMediaPlayer::Error SourceFault::error() const
{
    if (!m_player || m_error == QMediaPlayer::NoError || m_source != m_player->source())
        return QMediaPlayer::NoError;
    return m_error;
}

QString SourceFault::errorString() const
{
    return error() == QMediaPlayer::NoError ? QString() : m_text;
}

} // namespace Student
