/*
 * Makes a folder that only its owner can enter, turning down links and other users' folders, and
 * tests addresses for http or https with a host.
 */
#include "inbox/MediaFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace Inbox {

namespace {
constexpr QFileDevice::Permissions kDirMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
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
    // QFileInfo caches what it read, so a folder just made needs a fresh look.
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

} // namespace Inbox
