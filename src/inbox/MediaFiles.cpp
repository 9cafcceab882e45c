#include "inbox/MediaFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <unistd.h>

namespace Inbox {

namespace {
constexpr QFileDevice::Permissions kDirMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
} // namespace

bool makePrivateDir(const QString &path)
{
    if (path.isEmpty())
        return false;
    QFileInfo info(path);
    if (info.isSymLink())
        return false;
    if (!info.exists() && !QDir().mkpath(path))
        return false;
    info.refresh();
    if (!info.isDir() || info.isSymLink() || info.ownerId() != ::getuid())
        return false;
    return QFile::setPermissions(path, kDirMode);
}

bool isWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

FileDownload::FileDownload(QNetworkAccessManager &network, const QUrl &url, const QString &path, QObject *parent)
    : QObject(parent), m_path(path)
{
    m_file = new QFile(path + QStringLiteral(".part"), this);
    if (!isWebUrl(url) || !m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QMetaObject::invokeMethod(this, [this] { fail(); }, Qt::QueuedConnection);
        return;
    }
    m_file->setPermissions(kFileMode);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kTimeoutMs);
    m_reply = network.get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &FileDownload::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &FileDownload::onFinished);
}

FileDownload::~FileDownload()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    if (!m_done && m_file) {
        m_file->close();
        m_file->remove();
    }
}

void FileDownload::abort()
{
    if (m_reply)
        m_reply->abort();
}

void FileDownload::onReadyRead()
{
    if (!m_reply || m_done)
        return;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && (status < 200 || status > 299)) {
        m_reply->readAll(); // an error page is never kept
        return;
    }
    const QByteArray chunk = m_reply->readAll();
    m_written += chunk.size();
    if (m_written > kMaxBytes || m_file->write(chunk) != chunk.size())
        m_reply->abort();
}

void FileDownload::onFinished()
{
    if (m_done)
        return;
    QNetworkReply *reply = m_reply;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299;
    if (ok)
        onReadyRead();
    reply->deleteLater();
    m_reply = nullptr;
    if (!ok || m_written > kMaxBytes || !m_file->flush()) {
        fail();
        return;
    }
    m_file->close();
    QFile::remove(m_path);
    if (!m_file->rename(m_path)) {
        fail();
        return;
    }
    m_done = true;
    emit finished(true);
}

void FileDownload::fail()
{
    if (m_done)
        return;
    m_done = true;
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_file->close();
    m_file->remove();
    emit finished(false);
}

} // namespace Inbox
