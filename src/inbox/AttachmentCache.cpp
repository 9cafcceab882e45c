#include "inbox/AttachmentCache.h"

#include "base/PrivateTemp.h"
#include "base/SafeFileName.h"
#include "inbox/MediaFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHashFunctions>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <limits>

namespace Inbox {

AttachmentCache &AttachmentCache::shared()
{
    static AttachmentCache *cache = new AttachmentCache(Lumera::privateTempDir(QStringLiteral("lmr-attachments")));
    return *cache;
}

AttachmentCache::AttachmentCache(QString dir, QObject *parent)
    : QObject(parent),
      m_dir(std::move(dir)),
      m_seed(size_t(QRandomGenerator::global()->generate64())),
      m_network(new QNetworkAccessManager(this))
{
    if (!m_dir.isEmpty() && !makePrivateDir(m_dir))
        m_dir.clear();
}

AttachmentCache::~AttachmentCache() = default;

QString AttachmentCache::keyOf(const QString &url) const
{
    const qint64 h = static_cast<qint64>(qHash(url, m_seed));
    // The magnitude in base 36; the most negative value has none, so use its unsigned form.
    const quint64 magnitude = h < 0 ? quint64(0) - quint64(h) : quint64(h);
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

void AttachmentCache::prefetch(const Models::ThreadAttachment &a)
{
    const QString path = localPath(a);
    if (path.isEmpty() || hasLocalCopy(a) || m_inFlight.contains(a.url))
        return;
    const QUrl url(a.url, QUrl::StrictMode);
    if (!isWebUrl(url))
        return;
    if (!makePrivateDir(QFileInfo(path).absolutePath()))
        return;
    m_inFlight.insert(a.url);
    auto *download = new FileDownload(*m_network, url, path, this);
    const QString key = a.url;
    connect(download, &FileDownload::finished, this, [this, download, key](bool ok) {
        m_inFlight.remove(key);
        download->deleteLater();
        emit finished(key, ok);
    });
}

QMimeData *AttachmentCache::dragData(const Models::ThreadAttachment &a) const
{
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
