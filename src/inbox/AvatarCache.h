#pragma once

// Client pictures for long lists: decoded images, at the size they are shown
// at, stay in memory (400 of them) for the life of the process, the downloaded bytes in a private disk cache
// across launches. A stored picture is used whatever its age.

#include "api/Cancel.h"

#include <QCache>
#include <QCoroTask>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QNetworkDiskCache;

namespace Inbox {

class AvatarCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kMemoryCount = 400;
    static constexpr qint64 kDiskBytes = 256LL * 1024 * 1024;
    static constexpr int kTimeoutMs = 20000;
    static constexpr qint64 kMaxImageBytes = 8LL * 1024 * 1024;
    // The largest side an avatar from this cache is shown at (the compact
    // dialog list). Pictures are held just large enough to cover it at the
    // screens' pixel ratio, never whole.
    static constexpr int kLargestShownSide = 44;

    // The side, in pixels, a picture is held at least at (when it is that large).
    static int heldSide();

    static AvatarCache &shared();
    // A cache with its disk part in `diskDir` (tests); the shared one uses
    // "Orvello-avatars" in the application's cache folder.
    explicit AvatarCache(const QString &diskDir, QObject *parent = nullptr);
    ~AvatarCache() override;

    // The address of an avatar as the media fetcher takes it (http(s), a
    // path starting with "/" on the service's base URL, "data:"); else none.
    static std::optional<QUrl> url(const std::optional<QString> &text);

    // The picture in memory, or a null image.
    QImage cached(const QUrl &url) const;
    // Calls `done` (on the GUI thread, while `context` lives) with the picture,
    // or a null image when none could be had. A memory hit calls at once.
    void load(const QUrl &url, QObject *context, std::function<void(const QImage &)> done);

    int requestCount() const { return m_requests; } // tests

private:
    QCoro::Task<QImage> fetch(QUrl url, Api::Cancellation cancel);
    // The bytes the disk part holds for `url`, or none.
    std::optional<QByteArray> fromDisk(const QUrl &url) const;
    // Keeps a whole answer's bytes on disk.
    void toDisk(const QUrl &url, const QByteArray &bytes);

    mutable QCache<QString, QImage> m_memory;
    Api::Cancellation m_cancel;
    // Filled here, with whole answers only: the fetcher's requests never go
    // through a network cache, which would keep whatever a cut transfer left.
    QNetworkDiskCache *m_disk = nullptr;
    int m_requests = 0;
};

} // namespace Inbox
