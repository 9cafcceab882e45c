/*
 * Keeps local copies of chat attachments, each in a folder named by a seeded hash of its address.
 * A prefetch either decodes the address itself or starts a coroutine download, and both paths end
 * in store, which puts the file in place. Whether a copy exists is asked of the disk each time;
 * memory holds just the addresses now on their way. Listeners learn the outcome from the finished
 * signal, matched by address.
 */
#include "inbox/AttachmentCache.h"

#include "api/MediaFetch.h"
#include "base/PrivateTemp.h"
#include "base/SafeFileName.h"
#include "inbox/MediaFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QMimeData>
#include <QCoroTask>
#include <QRandomGenerator>
#include <limits>

namespace Inbox {

AttachmentCache &AttachmentCache::shared()
{
    // Created on first use and never deleted, so its destructor does not run at exit.
    static AttachmentCache *cache = new AttachmentCache(Lumera::privateTempDir(QStringLiteral("lmr-attachments")));
    return *cache;
}

AttachmentCache::AttachmentCache(QString dir, qint64 maxBytes, QObject *parent)
    : QObject(parent),
      m_dir(std::move(dir)),
      m_seed(size_t(QRandomGenerator::global()->generate64())),
      m_maxBytes(maxBytes)
{
    // An empty m_dir means there is no cache: localPath then returns an empty path, hasLocalCopy
    // is false and prefetch reports failure.
    if (!m_dir.isEmpty() && !makePrivateDir(m_dir))
        m_dir.clear();
}

AttachmentCache::~AttachmentCache()
{
    m_cancel.cancel();
}

QString AttachmentCache::keyOf(const QString &url) const
{
    const qint64 h = static_cast<qint64>(qHash(url, m_seed));
    // The magnitude in base 36; the most negative value has none, so use its unsigned form.
    const quint64 magnitude = h < 0 ? quint64(0) - quint64(h) : quint64(h);
    // Base 36 uses digits and lower-case letters, so the key fits a folder name: 35 gives "z" and
    // 36 gives "10".
    return QString::number(magnitude, 36);
}

QString AttachmentCache::localName(const Models::ThreadAttachment &a)
{
    QString name;
    if (a.fileName && !a.fileName->isEmpty()) {
        name = *a.fileName;
    } else {
        const QUrl url(a.url, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            name = url.fileName();
    }
    // ".." or "." would name the cache folder itself (or its parent).
    return Lumera::safeFileName(name, QStringLiteral("file"));
}

QString AttachmentCache::localPath(const Models::ThreadAttachment &a) const
{
    if (m_dir.isEmpty())
        return QString();
    return m_dir + QLatin1Char('/') + keyOf(a.url) + QLatin1Char('/') + localName(a);
}

bool AttachmentCache::hasLocalCopy(const Models::ThreadAttachment &a) const
{
    const QString path = localPath(a);
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

void AttachmentCache::reportLater(const QString &url, bool ok)
{
    // Queued, so the signal comes after prefetch has returned and a caller never gets it in the
    // middle of its own call.
    QMetaObject::invokeMethod(this, [this, url, ok] { emit finished(url, ok); }, Qt::QueuedConnection);
}

bool AttachmentCache::store(const QByteArray &body, const QString &path)
{
    // Written beside the final name, moved over it only when whole.
    QFile part(path + QStringLiteral(".part"));
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Narrowed to the owner before any content is written.
    part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The flush pushes buffered bytes out, so a failure at that point, such as a full disk, counts
    // as not written.
    const bool written = part.write(body) == body.size() && part.flush();
    part.close();
    // QFile::rename does not overwrite an existing file, so the old copy has to go first.
    QFile::remove(path);
    if (!written || !part.rename(path)) {
        part.remove();
        return false;
    }
    return true;
}

void AttachmentCache::prefetch(const Models::ThreadAttachment &a)
{
    // No signal follows here: an existing copy has to be found with hasLocalCopy, and a running
    // download reports once for all who wait on that address.
    if (m_inFlight.contains(a.url) || hasLocalCopy(a))
        return;
    const QString path = localPath(a);
    const bool data = Api::isDataURL(a.url);
    // The last test also creates the key folder, which store needs to open its part file; it runs
    // only after the path and address have passed.
    if (path.isEmpty() || (!data && !Api::mediaFetchURL(a.url)) || !makePrivateDir(QFileInfo(path).absolutePath())) {
        reportLater(a.url, false);
        return;
    }
    if (data) {
        bool ok = false;
        try {
            ok = store(Api::decodeDataURL(a.url, m_maxBytes), path);
        } catch (const std::exception &) {
            ok = false;
        }
        reportLater(a.url, ok);
        return;
    }
    m_inFlight.insert(a.url);
    QCoro::connect(download(a.url, path, m_maxBytes, m_cancel), this, [this, url = a.url](bool ok) {
        // On cancellation neither the set nor the listeners are touched.
        if (m_cancel.isCancelled())
            return; // going away
        m_inFlight.remove(url);
        emit finished(url, ok);
    });
}

// Static, with its parameters by value, so the suspended coroutine keeps its own copies and never
// reaches into the cache object. Exceptions end here as false.
QCoro::Task<bool> AttachmentCache::download(QString url, QString path, qint64 maxBytes, Api::Cancellation cancel)
{
    try {
        const QByteArray body = co_await Api::fetchMediaAddress(url, std::nullopt, maxBytes, cancel);
        co_return store(body, path);
    } catch (const std::exception &) {
        co_return false;
    }
}

QMimeData *AttachmentCache::dragData(const Models::ThreadAttachment &a) const
{
    // The caller takes ownership of the returned object.
    auto *data = new QMimeData;
    if (hasLocalCopy(a)) {
        data->setUrls({QUrl::fromLocalFile(localPath(a))});
        return data;
    }
    QUrl remote(a.url, QUrl::StrictMode);
    if (!remote.isValid() || remote.scheme().isEmpty())
        remote = QUrl::fromLocalFile(localPath(a));
    data->setUrls({remote});
    data->setText(remote.toString());
    return data;
}

} // namespace Inbox
