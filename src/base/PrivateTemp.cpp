/*
 * Keeps temporary data in a per-user folder under the system's temporary location and writes files
 * by replacement. privateTempDir() checks or creates one level after another and returns an empty
 * path at the first refusal. A PrivateFileWrite is built, appended to as often as needed and
 * committed once; it collects the data in a hidden temporary beside the target, which changes only
 * when commit() renames that over it. The first failure sticks, and the destructor removes a
 * temporary that was not committed.
 */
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
    // An existing entry is no failure yet: the checks on the opened folder below decide whether it
    // is accepted.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        refuse(path, std::strerror(errno));
        return false;
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Kept because lstat() may overwrite errno. The link test comes first since Linux can
        // report ENOTDIR for a link opened with these flags.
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

bool writeAll(int fd, QByteArrayView data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        // write() may take only part of the data, so the loop moves on by what it took; a signal
        // before the first byte means trying again.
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
    // An absolute path or a doubled slash yields an empty part, so this refuses it along with ".."
    // before any folder is made.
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
    PrivateFileWrite write(path, log);
    return write.append(data) && write.commit();
}

PrivateFileWrite::PrivateFileWrite(const QString &path, FailureLog log) : m_path(path), m_log(log)
{
    const QFileInfo info(path);
    if (info.fileName().isEmpty()) {
        fail("no file name");
        return;
    }
    m_temporary = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                    + QStringLiteral(".XXXXXX"));
    // mkstemp creates the file with mode 0600, exclusively.
    m_fd = ::mkostemp(m_temporary.data(), O_CLOEXEC);
    if (m_fd < 0) {
        m_temporary.clear();
        fail(std::strerror(errno));
    }
}

PrivateFileWrite::~PrivateFileWrite()
{
    // After a successful commit() the descriptor is -1 and the name empty, so neither step runs.
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
}

void PrivateFileWrite::fail(const char *why)
{
    if (m_failed)
        return;
    m_failed = true;
    if (m_log == FailureLog::logged)
        Lumera::refuse(m_path, why);
}

bool PrivateFileWrite::append(QByteArrayView piece)
{
    if (m_failed)
        return false;
    if (!writeAll(m_fd, piece))
        fail(std::strerror(errno));
    return !m_failed;
}

bool PrivateFileWrite::commit()
{
    if (m_failed)
        return false;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    bool ok = ::fchmod(m_fd, 0600) == 0 && ::fsync(m_fd) == 0;
    int err = ok ? 0 : errno;
    if (::close(m_fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // Given up even when close() failed, so that the destructor cannot close a number reused by
    // another open.
    m_fd = -1;
    // The temporary lies in the target's folder, so rename() stays on one file system and replaces
    // the target in one step.
    if (ok && ::rename(m_temporary.constData(), QFile::encodeName(QFileInfo(m_path).absoluteFilePath()).constData()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        fail(std::strerror(err));
        return false; // the destructor removes the temporary
    }
    m_temporary.clear();
    return true;
}

// A write still in progress has a name of the same form, so this belongs before writing into the
// folder starts: ".report.pdf.a1B2c3" matches, ".report.pdf" does not.
int removeLeftoverTemporaries(const QString &folder)
{
    // QDir reads an empty path as the current directory, which must not be swept.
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
