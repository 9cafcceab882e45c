#include "shell/DiskCache.h"

#include "base/PrivateTemp.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

namespace DiskCache {

namespace {
constexpr QFileDevice::Permissions kFolderMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

} // namespace

// Keys are the program's own names; anything else never names a file.
bool isKey(const QString &key)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return plain.match(key).hasMatch();
}

QString pathFor(const QString &key)
{
    if (!isKey(key))
        return QString();
    const QString folder = dir();
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + key + QStringLiteral(".json");
}

QString dir()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty())
        return QString();
    const QString folder = base + QStringLiteral("/LumeraMac");
    if (!QDir().mkpath(folder))
        return folder; // later reads and writes fail quietly
    constexpr QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (QFile::permissions(folder) & others)
        QFile::setPermissions(folder, kFolderMode);
    return folder;
}

void saveArray(const QJsonArray &array, const QString &key)
{
    const QString path = pathFor(key);
    if (!path.isEmpty())
        writeFile(path, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

void appendRecordText(QByteArray &out, const QJsonObject &record)
{
    // A compact object's text is the same inside an array as on its own.
    out.append(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

int readRuns(qsizetype records)
{
    // Half the cores at most: the start reads two lists at once and paints meanwhile.
    const int cores = std::clamp(QThread::idealThreadCount() / 2, 1, 4);
    return int(std::clamp<qsizetype>(records / kRecordsPerRun, 1, cores));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Written whole or not at all: a write that stops half-way (a full disk,
    // a size limit) leaves the previous file as it was.
    return Lumera::writePrivateFile(path, bytes);
}

namespace {
QString ownerPath(const QString &path)
{
    if (!path.endsWith(QStringLiteral(".json")))
        return QString();
    return path.chopped(5) + QStringLiteral(".owner");
}
} // namespace

QString ownerOf(const QString &path)
{
    const QString mark = ownerPath(path);
    if (mark.isEmpty())
        return QString();
    QFile file(mark);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.read(4096));
}

bool setOwner(const QString &path, const QString &owner)
{
    const QString mark = ownerPath(path);
    if (mark.isEmpty())
        return false;
    if (owner.isEmpty())
        return !QFile::exists(mark) || QFile::remove(mark);
    return Lumera::writePrivateFile(mark, owner.toUtf8());
}

void remove(const QString &key)
{
    const QString path = pathFor(key);
    if (path.isEmpty())
        return;
    // The mark goes with its list: left alone, it would name an owner for
    // whatever list is written under the key next.
    QFile::remove(path);
    QFile::remove(ownerPath(path));
}

std::optional<QJsonArray> loadArray(const QString &key)
{
    const QString path = pathFor(key);
    if (path.isEmpty())
        return std::nullopt;
    return readFile(path);
}

std::optional<QJsonArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    return doc.array();
}

void prefault(void *begin, qsizetype bytes)
{
    // Worth a call from a few pages on; whole pages inside the range only.
    static const qsizetype page = qsizetype(sysconf(_SC_PAGESIZE));
    if (!begin || page <= 0 || bytes < 16 * page)
        return;
    const auto first = (quintptr(begin) + quintptr(page) - 1) & ~quintptr(page - 1);
    const auto last = (quintptr(begin) + quintptr(bytes)) & ~quintptr(page - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), size_t(last - first), MADV_POPULATE_WRITE); // a failure changes nothing
}

namespace {
// The file's bytes, read into a buffer whose pages are made present first.
QByteArray readWhole(QFile &file)
{
    const qint64 size = file.size();
    if (size <= 0 || size > std::numeric_limits<qsizetype>::max() / 2)
        return file.readAll();
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    prefault(bytes.data(), bytes.size());
    const qint64 read = file.read(bytes.data(), size);
    if (read < 0)
        return QByteArray();
    bytes.truncate(qsizetype(read));
    // A file grown meanwhile is read to its end.
    if (read == size)
        bytes += file.readAll();
    return bytes;
}
} // namespace

std::optional<Json::Document> readDocument(const QString &path, std::vector<const char *> *starts)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<Json::Document> doc = Json::Document::parse(readWhole(file), starts);
    if (!doc || !doc->root().isArray())
        return std::nullopt;
    return doc;
}

} // namespace DiskCache
