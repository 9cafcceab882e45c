/*
 * Keeps a client's reviews as one JSON array that is read and rewritten whole; no list is cached
 * between calls. Loading and saving both turn the client id into a file name first and give up
 * when there is none. Saving then prepares the folder, reads the current list, puts the new entry
 * in front and cuts the tail, so the array's order is the history's order.
 */
#include "insights/AIReviewHistoryStore.h"

#include "base/PrivateTemp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

namespace Insights::AIReviewHistoryStore {

namespace {

enum class ReadState { missing, ok, damaged };

struct Read {
    ReadState state = ReadState::missing;
    QList<AIReviewHistoryEntry> entries;
};

// Tells a missing file from one that exists but cannot be opened or decoded: save() starts a new
// list in the first case and moves the file aside in the second.
Read readFile(const QString &path)
{
    Read out;
    QFile file(path);
    if (!file.exists())
        return out;
    if (!file.open(QIODevice::ReadOnly)) {
        out.state = ReadState::damaged;
        return out;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // Set before the checks, so the early returns below report damage; one entry that does not
    // decode discards those read before it.
    out.state = ReadState::damaged;
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return out;
    QList<AIReviewHistoryEntry> entries;
    for (const QJsonValue &v : doc.array()) {
        auto entry = AIReviewHistoryEntry::fromJson(v);
        if (!entry)
            return out;
        entries.append(*entry);
    }
    out.state = ReadState::ok;
    out.entries = std::move(entries);
    return out;
}

bool makePrivateFolder(const QString &path)
{
    QDir dir(path);
    if (!dir.exists() && !QDir().mkpath(path))
        return false;
    QFileInfo info(path);
    // isDir() follows symbolic links, so a link to a folder has to be refused by a test of its
    // own.
    if (!info.isDir() || info.isSymLink())
        return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

QString directory()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return base + QStringLiteral("/Lumera/AIReviews");
}

std::optional<QString> fileName(const QString &clientId)
{
    if (clientId.isEmpty() || clientId == QLatin1String(".") || clientId == QLatin1String(".."))
        return std::nullopt;
    QString name = clientId;
    // "%" goes first, or the signs added by the later steps would be encoded again: "a/b" must
    // give "a%2Fb", not "a%252Fb".
    name.replace(QLatin1Char('%'), QStringLiteral("%25"));
    name.replace(QLatin1Char('/'), QStringLiteral("%2F"));
    name.replace(QLatin1Char(':'), QStringLiteral("%3A"));
    name.replace(QChar(0), QStringLiteral("%00"));
    return name + QStringLiteral(".json");
}

QList<AIReviewHistoryEntry> load(const QString &clientId)
{
    const auto name = fileName(clientId);
    if (!name)
        return {};
    const Read read = readFile(directory() + QLatin1Char('/') + *name);
    return read.state == ReadState::ok ? read.entries : QList<AIReviewHistoryEntry>();
}

bool save(const AIReviewHistoryEntry &entry, const QString &clientId)
{
    const auto name = fileName(clientId);
    if (!name)
        return false;
    const QString folder = directory();
    if (!makePrivateFolder(folder))
        return false;
    const QString path = folder + QLatin1Char('/') + *name;
    Read read = readFile(path);
    if (read.state == ReadState::damaged) {
        // Keep what cannot be read: it moves aside under a name of its own.
        const QString aside = path + QStringLiteral(".damaged-")
            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
        // QFile::rename() does not replace an existing file, so a taken name ends the save with
        // the damaged file still in place.
        if (!QFile::rename(path, aside))
            return false;
        read.entries.clear();
    }
    QList<AIReviewHistoryEntry> entries = read.entries;
    entries.prepend(entry);
    // With 20 entries stored the new one makes 21, and the last in the list is dropped.
    if (entries.size() > kMaxEntries)
        entries.resize(kMaxEntries);
    QJsonArray array;
    for (const auto &e : entries)
        array.append(e.toJson());
    // A failed write passes silently: the file's name is the client's id.
    return Lumera::writePrivateFile(path, QJsonDocument(array).toJson(QJsonDocument::Indented),
                                    Lumera::FailureLog::silent);
}

} // namespace Insights::AIReviewHistoryStore
