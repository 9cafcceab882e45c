#include "inbox/AvatarCache.h"

#include "api/Api.h"
#include "inbox/MediaFiles.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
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

AvatarCache::~AvatarCache() = default;

std::optional<QUrl> AvatarCache::url(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    QString address;
    if (text->startsWith(QLatin1String("http://")) || text->startsWith(QLatin1String("https://")))
        address = *text;
    else if (text->startsWith(QLatin1Char('/')) && !text->startsWith(QLatin1String("//")))
        address = Api::baseURL() + *text;
    else
        return std::nullopt; // "uploads/a.png" or "@host/x" would change the host
    const QUrl url(address, QUrl::StrictMode);
    if (!isWebUrl(url))
        return std::nullopt;
    return url;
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
    if (!isWebUrl(url)) {
        done(QImage());
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kTimeoutMs);
    ++m_requests;
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxImageBytes)
            reply->abort();
    });
    QPointer<QObject> guard(context);
    connect(reply, &QNetworkReply::finished, this, [this, reply, key, guard, done = std::move(done)] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QImage image;
        // Only a whole 2xx answer is decoded: an error page never becomes a picture.
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299) {
            const QByteArray bytes = reply->readAll();
            if (!bytes.isEmpty() && bytes.size() <= kMaxImageBytes)
                image = QImage::fromData(bytes);
        }
        if (!image.isNull())
            m_memory.insert(key, new QImage(image));
        if (guard)
            done(image);
    });
}

} // namespace Inbox
