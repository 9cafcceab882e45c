#pragma once

// File-system and download pieces the inbox's caches share: private folders
// and a download that streams one http(s) address into a file.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace Inbox {

// Makes `path` a folder of mode 0700 (with missing parents); false when it
// cannot be made or is a link.
bool makePrivateDir(const QString &path);

// http or https with a host.
bool isWebUrl(const QUrl &url);

// Downloads one address into a file: the body streams into "<path>.part" and
// is moved to `path` only after a complete 2xx answer within the size cap.
// Sends no credentials. Reports once, on the GUI thread.
class FileDownload : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBytes = 200LL * 1024 * 1024;
    static constexpr int kTimeoutMs = 60000;

    FileDownload(QNetworkAccessManager &network, const QUrl &url, const QString &path, QObject *parent = nullptr);
    ~FileDownload() override;
    void abort();

signals:
    void finished(bool ok);

private:
    void onReadyRead();
    void onFinished();
    void fail();

    QString m_path;
    QPointer<QNetworkReply> m_reply;
    QFile *m_file = nullptr;
    qint64 m_written = 0;
    bool m_done = false;
};

} // namespace Inbox
