#include "base/PrivateTemp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Lumera {

namespace {
void refuse(const QString &path, const char *why)
{
    qWarning("[temp] refusing %s: %s", qPrintable(QDir::toNativeSeparators(path)), why);
}

// Makes sure `path` is a folder of ours with mode 0700, creating it when
// missing. Opening it without following links and checking the opened
// folder leaves no gap between the check and the change of mode.
bool ensurePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        refuse(path, std::strerror(errno));
        return false;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        if (::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            refuse(path, "it is a symbolic link");
        else if (err == ENOTDIR)
            refuse(path, "it is not a folder");
        else
            refuse(path, std::strerror(err));
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (!ok)
        refuse(path, std::strerror(errno));
    else if (!S_ISDIR(st.st_mode)) {
        refuse(path, "it is not a folder");
        ok = false;
    } else if (st.st_uid != ::geteuid()) {
        refuse(path, "it belongs to another user");
        ok = false;
    } else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        refuse(path, std::strerror(errno));
        ok = false;
    }
    ::close(fd);
    return ok;
}

bool writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}
} // namespace

QString privateTempDir(const QString &subfolder)
{
    const QStringList parts = subfolder.isEmpty() ? QStringList() : subfolder.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")
            || part.contains(QLatin1Char('\0'))) {
            refuse(subfolder, "not a plain relative folder name");
            return {};
        }
    }
    const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (temp.isEmpty()) {
        refuse(subfolder, "no temporary location");
        return {};
    }
    QString path = QDir::cleanPath(temp) + QStringLiteral("/lumera-") + QString::number(::geteuid());
    if (!ensurePrivateFolder(path))
        return {};
    for (const QString &part : parts) {
        path += QLatin1Char('/') + part;
        if (!ensurePrivateFolder(path))
            return {};
    }
    return path;
}

bool writePrivateFile(const QString &path, const QByteArray &data, FailureLog log)
{
    const auto refuse = [log](const QString &what, const char *why) {
        if (log == FailureLog::logged)
            Lumera::refuse(what, why);
    };
    const QFileInfo info(path);
    if (info.fileName().isEmpty()) {
        refuse(path, "no file name");
        return false;
    }
    QByteArray pattern = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                           + QStringLiteral(".XXXXXX"));
    // mkstemp creates the file with mode 0600, exclusively.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        refuse(path, std::strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, data) && ::fchmod(fd, 0600) == 0 && ::fsync(fd) == 0;
    int err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(pattern.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(pattern.constData());
        refuse(path, std::strerror(err));
        return false;
    }
    return true;
}

int removeLeftoverTemporaries(const QString &folder)
{
    if (folder.isEmpty())
        return 0;
    // The name writePrivateFile() gives its temporary: "." + the file's name
    // + "." + the six characters mkostemp() puts for "XXXXXX".
    static const QRegularExpression temporary(QStringLiteral("^\\..+\\.[A-Za-z0-9]{6}$"));
    int removed = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!entry.isSymLink() && temporary.match(entry.fileName()).hasMatch() && QFile::remove(entry.filePath()))
            ++removed;
    }
    return removed;
}

} // namespace Lumera
