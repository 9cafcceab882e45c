#include "inbox/AvatarCache.h"

#include "api/Api.h"
#include "api/MediaFetch.h"
#include "inbox/MediaFiles.h"

#include <cmath>

#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QScreen>
#include <QStandardPaths>

namespace Inbox {

AvatarCache &AvatarCache::shared()
{
    static AvatarCache *cache = new AvatarCache(
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/Orvello-avatars"));
    return *cache;
}

AvatarCache::AvatarCache(const QString &diskDir, QObject *parent)
    : QObject(parent), m_memory(kMemoryCount), m_network(new QNetworkAccessManager(this))
{
    if (makePrivateDir(diskDir)) {
        auto *disk = new QNetworkDiskCache(m_network);
        disk->setCacheDirectory(diskDir);
        disk->setMaximumCacheSize(kDiskBytes);
        m_network->setCache(disk);
    }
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
    ++m_requests;
    QPointer<QObject> guard(context);
    QCoro::connect(fetch(url, m_cancel), this, [this, key, guard, done = std::move(done)](const QImage &image) {
        if (!image.isNull())
            m_memory.insert(key, new QImage(image));
        if (guard)
            done(image);
    });
}

QCoro::Task<QImage> AvatarCache::fetch(QUrl url, Api::Cancellation cancel)
{
    // Only a whole 2xx answer is decoded: an error page never becomes a picture.
    try {
        auto fetched = Api::fetchMedia(url, std::nullopt, kMaxImageBytes, cancel, m_network);
        const QByteArray bytes = co_await fetched;
        co_return Api::decodePicture(bytes, heldSide());
    } catch (const std::exception &) {
        co_return QImage();
    }
}

} // namespace Inbox
