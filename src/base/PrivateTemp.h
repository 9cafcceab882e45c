#pragma once

// Files only this user may read: a private temporary folder and an atomic
// write that leaves a file readable by its owner alone.

#include <QByteArray>
#include <QString>

namespace Lumera {

// "<temp>/lumera-<uid>/<subfolder>", created when missing. Every level is a
// real folder of this user with mode 0700 (a looser existing one is
// tightened). Returns an empty string, and logs why, when a level is a
// symbolic link, not a folder, owned by another user or cannot be made, or
// when `subfolder` holds an empty, "." or ".." component or is absolute.
// `subfolder` may name nested folders ("inbox/voice") or be empty.
QString privateTempDir(const QString &subfolder);

// Writes `data` to `path` through a temporary file in the same folder that
// is renamed over it, so readers see the old content or the new, never half;
// the file ends with mode 0600. False (and the old file untouched) on failure,
// which is logged with the path unless `log` is silent (a path that names a
// person, such as a client's history file, stays out of the log).
enum class FailureLog { logged, silent };
bool writePrivateFile(const QString &path, const QByteArray &data, FailureLog log = FailureLog::logged);

// The same write made piece by piece, for a text too long to hold whole: the
// pieces go to a temporary file beside `path` (mode 0600), and commit() puts
// it in place of `path` as writePrivateFile() does. Dropped uncommitted (or
// after a failed append), it leaves `path` as it was and no temporary behind.
class PrivateFileWrite {
public:
    explicit PrivateFileWrite(const QString &path, FailureLog log = FailureLog::logged);
    ~PrivateFileWrite();
    PrivateFileWrite(const PrivateFileWrite &) = delete;
    PrivateFileWrite &operator=(const PrivateFileWrite &) = delete;

    // False once any append failed (or the temporary could not be made).
    bool append(QByteArrayView piece);
    // Synced and renamed over `path`; false (and `path` untouched) on failure.
    bool commit();

private:
    void fail(const char *why);

    QString m_path;
    FailureLog m_log;
    QByteArray m_temporary;
    int m_fd = -1;
    bool m_failed = false;
};

// Deletes the temporary files that writes of writePrivateFile() left in
// `folder` when the process was killed in the middle (".<name>.XXXXXX"; they
// hold whole lists of personal data). Run at start, before anything writes
// there. Returns how many went.
int removeLeftoverTemporaries(const QString &folder);

} // namespace Lumera
