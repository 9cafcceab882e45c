/*
 * Looks for an avatar in memory, then on disk, then on the network, and fills the faster places on
 * the way back. load answers memory hits itself and leaves the rest to the coroutine fetch, whose
 * result it puts into memory before calling the caller back. Failures of any kind reach the caller
 * as a null image, and nothing is kept for them, so a later load tries again.
 */
#include "inbox/AvatarCache.h"

#include "api/Api.h"
#include "api/MediaFetch.h"
#include "inbox/MediaFiles.h"

#include <cmath>
#include <memory>

#include <QGuiApplication>
#include <QDateTime>
#include <QIODevice>
#include <QNetworkCacheMetaData>
#include <QNetworkDiskCache>
#include <QScreen>
#include <QStandardPaths>

namespace Inbox {

AvatarCache &AvatarCache::shared()
{
    // Made on first use and never deleted, so no destructor runs for it at exit.
    static AvatarCache *cache = new AvatarCache(
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/Orvello-avatars"));
    return *cache;
}

AvatarCache::AvatarCache(const QString &diskDir, QObject *parent) : QObject(parent), m_memory(kMemoryCount)
{
    // Without a private folder m_disk stays null, and fromDisk and toDisk then do nothing: the
    // cache works from memory and network alone.
    if (makePrivateDir(diskDir)) {
        m_disk = new QNetworkDiskCache(this);
        m_disk->setCacheDirectory(diskDir);
        m_disk->setMaximumCacheSize(kDiskBytes);
    }
}

std::optional<QByteArray> AvatarCache::fromDisk(const QUrl &url) const
{
    if (!m_disk)
        return std::nullopt;
    // QNetworkDiskCache::data hands over ownership of the device, hence the unique_ptr.
    std::unique_ptr<QIODevice> stored(m_disk->data(url));
    if (!stored)
        return std::nullopt;
    return stored->readAll();
}

void AvatarCache::toDisk(const QUrl &url, const QByteArray &bytes)
{
    if (!m_disk)
        return;
    QNetworkCacheMetaData meta;
    meta.setUrl(url);
    meta.setSaveToDisk(true);
    meta.setLastModified(QDateTime::currentDateTimeUtc());
    QIODevice *device = m_disk->prepare(meta);
    if (!device)
        return;
    // insert takes the prepared device back and completes the entry; after a short write, remove
    // drops it, so no partial picture is stored.
    if (device->write(bytes) == bytes.size())
        m_disk->insert(device);
    else
        m_disk->remove(url);
}

AvatarCache::~AvatarCache()
{
    m_cancel.cancel();
}

std::optional<QUrl> AvatarCache::url(const std::optional<QString> &text)
{
    if (text && Api::isDataURL(*text)) {
        const QUrl data(text->trimmed());
        return data.isValid() ? std::optional<QUrl>(data) : std::nullopt;
    }
    return Api::mediaFetchURL(text);
}

int AvatarCache::heldSide()
{
    // The sharpest screen decides: a window may move there.
    qreal ratio = 1;
    if (qGuiApp)
        for (const QScreen *screen : QGuiApplication::screens())
            ratio = std::max(ratio, screen->devicePixelRatio());
    // Rounded up so the picture is never too small: at a ratio of 1.25 the side is 44 * 1.25 = 55
    // pixels.
    return int(std::ceil(kLargestShownSide * ratio));
}

QImage AvatarCache::cached(const QUrl &url) const
{
    const QImage *image = m_memory.object(url.toString(QUrl::FullyEncoded));
    return image ? *image : QImage();
}

void AvatarCache::load(const QUrl &url, QObject *context, std::function<void(const QImage &)> done)
{
    const QString key = url.toString(QUrl::FullyEncoded);
    if (const QImage *hit = m_memory.object(key)) {
        done(*hit);
        return;
    }
    // Counts each memory miss, including those the disk then answers.
    ++m_requests;
    QPointer<QObject> guard(context);
    QCoro::connect(fetch(url, m_cancel), this, [this, key, guard, done = std::move(done)](const QImage &image) {
        // The picture is kept even if the asking object has gone. QCache owns the new copy and may
        // drop older ones to make room.
        if (!image.isNull())
            m_memory.insert(key, new QImage(image));
        if (guard)
            done(image);
    });
}

// The arguments are taken by value because the coroutine outlives the call that started it.
QCoro::Task<QImage> AvatarCache::fetch(QUrl url, Api::Cancellation cancel)
{
    // A stored picture is used whatever its age. Only a whole 2xx answer is
    // decoded and kept: an error page or a cut transfer never becomes a picture.
    try {
        if (const std::optional<QByteArray> stored = fromDisk(url)) {
            // Stored bytes that do not decode count as a miss, and the picture is downloaded
            // again.
            const QImage image = Api::decodePicture(*stored, heldSide());
            if (!image.isNull())
                co_return image;
        }
        auto fetched = Api::fetchMedia(url, std::nullopt, kMaxImageBytes, cancel);
        const QByteArray bytes = co_await fetched;
        const QImage image = Api::decodePicture(bytes, heldSide());
        if (!image.isNull() && !cancel.isCancelled())
            toDisk(url, bytes);
        co_return image;
    } catch (const std::exception &) {
        co_return QImage();
    }
}

} // namespace Inbox
