#include "shell/CacheWriter.h"

#include "base/Background.h"
#include "base/PrivateTemp.h"

#include <QMutexLocker>

CacheWriter::CacheWriter(QObject *parent) : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(QStringLiteral("cache writer"));
    // A batch thread, kept (see Lumera::markBackgroundThread): making the
    // text of a long list never preempts the GUI thread that handed it over.
    m_pool.setExpiryTimeout(-1);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CacheWriter::startDue);
}

CacheWriter::~CacheWriter()
{
    flush();
}

void CacheWriter::setIntervalMs(int ms)
{
    m_intervalMs = ms;
}

void CacheWriter::schedule(const QString &key, Encoder encode)
{
    // The folder is found (and made) on the writer's thread: it touches the disk.
    if (!DiskCache::isKey(key))
        return;
    m_pending.insert(key, Job{key, ++m_sequence, m_epoch, std::move(encode), m_owner});
    if (!m_timer.isActive())
        m_timer.start(m_intervalMs);
}

void CacheWriter::startDue()
{
    const QHash<QString, Job> due = std::exchange(m_pending, {});
    for (const Job &job : due) {
        m_pool.start([shared = m_shared, job] {
            Lumera::markBackgroundThread();
            write(shared, job);
        });
    }
}

void CacheWriter::write(const std::shared_ptr<Shared> &shared, const Job &job)
{
    const QString path = DiskCache::pathFor(job.key);
    if (path.isEmpty())
        return;
    // The text is made outside the lock, piece by piece into a temporary
    // beside the file (the whole text of a long list is never held): only
    // the check and the file's replacement are serialised against dropAll().
    Lumera::PrivateFileWrite file(path);
    if (!job.encode([&file](QByteArrayView piece) { return file.append(piece); }))
        return;
    QMutexLocker lock(&shared->mutex);
    if (job.epoch != shared->epoch)
        return;
    quint64 &written = shared->written[job.key];
    if (job.sequence <= written)
        return;
    written = job.sequence;
    // The old mark goes first: a kill in between leaves a list of no one,
    // never one marked as someone else's.
    DiskCache::setOwner(path, QString());
    if (file.commit() && !job.owner.isEmpty())
        DiskCache::setOwner(path, job.owner);
}

void CacheWriter::dropAll()
{
    m_timer.stop();
    m_pending.clear();
    QMutexLocker lock(&m_shared->mutex);
    m_epoch = ++m_shared->epoch;
}

void CacheWriter::waitForWrites()
{
    m_pool.waitForDone();
}

void CacheWriter::flush()
{
    m_timer.stop();
    m_pool.waitForDone();
    const QHash<QString, Job> due = std::exchange(m_pending, {});
    for (const Job &job : due)
        write(m_shared, job);
}
