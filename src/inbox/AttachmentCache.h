#pragma once

// Chat attachments downloaded in the background into a private temporary
// folder, so that a file can be dragged out of a dialog as a real file. The
// copies serve within one run: the folder key is seeded anew every run.

#include "api/Cancel.h"
#include "records/ThreadMessage.h"

#include <QCoroTask>

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

class QMimeData;

namespace Inbox {

class AttachmentCache : public QObject {
    Q_OBJECT
public:
    static AttachmentCache &shared();

    static constexpr qint64 kMaxBytes = 200LL * 1024 * 1024;

    // A cache rooted in `dir` (tests); the shared one uses "lmr-attachments"
    // in the user's private temporary folder. Files over `maxBytes` are not kept.
    explicit AttachmentCache(QString dir, qint64 maxBytes = kMaxBytes, QObject *parent = nullptr);
    ~AttachmentCache() override;

    QString dir() const { return m_dir; }
    // The local name of an attachment: its file name, else the address's last
    // path part, else "file"; cleaned so that it names one file.
    static QString localName(const Models::ThreadAttachment &attachment);
    // dir / key / name, whether or not the file exists yet.
    QString localPath(const Models::ThreadAttachment &attachment) const;
    bool hasLocalCopy(const Models::ThreadAttachment &attachment) const;
    bool isInFlight(const QString &url) const { return m_inFlight.contains(url); }

    // Starts the download unless the copy exists or the same address is on
    // its way; a "data:" address is decoded at once. Only a complete 2xx
    // answer within the cap is kept. Every prefetch that cannot start (an
    // address the media fetcher refuses, no cache folder) reports `finished`
    // with false, so nobody waits for it.
    void prefetch(const Models::ThreadAttachment &attachment);
    // A drag's payload: the local file when it is there, else the remote link.
    QMimeData *dragData(const Models::ThreadAttachment &attachment) const;

signals:
    // A download ended (ok: the local copy is there now).
    void finished(const QString &url, bool ok);

private:
    QString keyOf(const QString &url) const;
    void reportLater(const QString &url, bool ok);
    static bool store(const QByteArray &body, const QString &path);
    static QCoro::Task<bool> download(QString url, QString path, qint64 maxBytes, Api::Cancellation cancel);

    QString m_dir;
    size_t m_seed;
    QSet<QString> m_inFlight;
    qint64 m_maxBytes;
    Api::Cancellation m_cancel;
};

} // namespace Inbox
