#pragma once

// Writes the disk caches of record lists off the GUI thread. Writes are
// coalesced: the newest list of a key wins, and what was handed in is written
// once the interval has passed (or at flush()). A write never lands over a
// newer one of the same key, and nothing handed in before dropAll() lands
// after it (a sign-out leaves no cache of the account it ended).

#include "shell/DiskCache.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>

class CacheWriter : public QObject {
    Q_OBJECT
public:
    // Where the text of a cache file goes, piece by piece (false: it could not be written).
    using Piece = std::function<bool(QByteArrayView)>;
    // Makes the text of one cache file on the writer's thread, handing each
    // piece on as it is made; false when the text was not handed on whole.
    using Encoder = std::function<bool(const Piece &)>;

    explicit CacheWriter(QObject *parent = nullptr);
    // Writes what is still waiting (the cache at quit).
    ~CacheWriter() override;

    // The list is kept as a shared handle: nothing is copied here, and the
    // JSON text is made on the writer's thread.
    template<typename T>
    void schedule(const QString &key, const QList<T> &items)
    {
        schedule(key, Encoder([items](const Piece &piece) { return DiskCache::encodeInPieces(items, piece); }));
    }
    void schedule(const QString &key, Encoder encode);

    // Forgets what waits and keeps a write in progress from landing; when it
    // returns no earlier hand-over can reach the disk any more.
    void dropAll();
    // Ends the writes in progress, then writes what waits on this thread.
    void flush();
    // Blocks until the writes in progress have ended (what waits stays waiting).
    void waitForWrites();
    bool hasPending() const { return !m_pending.isEmpty(); }
    // A write is being made on the writer's thread.
    bool writing() const { return m_pool.activeThreadCount() > 0; }

    // Whose lists are handed in from now on: each file written is marked
    // with it (empty: the file is written unmarked, so no account restores it).
    void setOwner(QString owner) { m_owner = std::move(owner); }
    const QString &owner() const { return m_owner; }

    // How long a handed-in list waits for a newer one (default 3 s).
    void setIntervalMs(int ms);
    int intervalMs() const { return m_intervalMs; }

private:
    struct Shared {
        QMutex mutex;
        quint64 epoch = 0;                // bumped by dropAll()
        QHash<QString, quint64> written;  // key -> sequence of the last write
    };
    struct Job {
        QString key;
        quint64 sequence = 0;
        quint64 epoch = 0;
        Encoder encode;
        QString owner;
    };

    void startDue();
    static void write(const std::shared_ptr<Shared> &shared, const Job &job);

    std::shared_ptr<Shared> m_shared;
    QHash<QString, Job> m_pending; // by key
    QThreadPool m_pool;            // one thread: writes land in the order they started
    QTimer m_timer;
    quint64 m_sequence = 0;
    quint64 m_epoch = 0;
    int m_intervalMs = 3000;
    QString m_owner;
};
