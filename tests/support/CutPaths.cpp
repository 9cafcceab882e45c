/*
 * Sends one read through a chosen client path and reports what the caller got and what a cache
 * held afterwards. readThrough() points the shared config at the server, hands over to one of four
 * coroutines and times it. The pipeline and fetcher ones turn an exception into error text; the
 * two cache ones learn the result from a signal or callback, then look at the file, the memory and
 * the disk entry themselves. The config stays changed after the call, so reads against different
 * servers must not overlap.
 */
#include "CutPaths.h"

#include "api/Api.h"
#include "api/MediaFetch.h"
#include "base/Config.h"
#include "base/Error.h"
#include "inbox/AttachmentCache.h"
#include "inbox/AvatarCache.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QNetworkDiskCache>
#include <QRandomGenerator>
#include <QScopeGuard>

namespace TestSupport {

QByteArray noisePicture(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    // The fixed seed gives the same pixels for the same side on each call, so a picture can be
    // made again and compared.
    QRandomGenerator noise(7);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, noise.generate());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray itemsJson(int items)
{
    QByteArray out = "{\"items\":[";
    // The comma goes before each record but the first, so 0 items still give valid JSON:
    // {"items":[]}.
    for (int i = 0; i < items; ++i)
        out += (i ? ",{\"id\":\"" : "{\"id\":\"") + QByteArray::number(i) + "\",\"text\":\"" + QByteArray(40, 'x') + "\"}";
    return out + "]}";
}

namespace {

// Fires once a callback has run (awaited with qCoro).
class Landed : public QObject {
    Q_OBJECT
signals:
    void landed();
};

QCoro::Task<PathOutcome> viaPipeline(bool onNetworkThread, QString path)
{
    PathOutcome out;
    try {
        Api::Request r = Api::request(path, QStringLiteral("t"));
        Api::Response resp;
        if (onNetworkThread)
            resp = co_await Api::receive(std::move(r));
        else
            resp = co_await Api::send(std::move(r));
        // The body is taken only once this has returned without throwing; otherwise the outcome
        // keeps succeeded false and the error's text.
        Api::ensureOK(resp);
        out.succeeded = true;
        out.body = resp.body;
    } catch (const std::exception &e) {
        out.error = Lumera::describe(e);
    }
    co_return out;
}

QCoro::Task<PathOutcome> viaFetcher(QString path)
{
    PathOutcome out;
    try {
        out.body = co_await Api::fetchMediaAddress(path, std::nullopt, Api::kMaxImageBytes);
        out.succeeded = true;
    } catch (const std::exception &e) {
        out.error = Lumera::describe(e);
    }
    co_return out;
}

QCoro::Task<PathOutcome> viaAttachments(QString url, QString dir, QByteArray expected)
{
    PathOutcome out;
    Inbox::AttachmentCache cache(dir);
    Models::ThreadAttachment a;
    a.type = QStringLiteral("file");
    a.url = url;
    a.fileName = QStringLiteral("file.png");
    bool ok = false;
    bool done = false;
    // Connected before prefetch(), so a finish signalled from inside that call is seen too. It
    // also runs ahead of the later co_await's own connection, so `ok` is set when the coroutine
    // resumes.
    QObject::connect(&cache, &Inbox::AttachmentCache::finished, &cache, [&](const QString &, bool fine) {
        ok = fine;
        done = true;
    });
    cache.prefetch(a);
    // Awaiting a signal that has already fired would never resume, hence the check of `done`
    // first.
    if (!done)
        co_await qCoro(&cache, &Inbox::AttachmentCache::finished);
    out.succeeded = ok;
    // Whatever sits at the local path (or beside it, half written) was kept.
    const QString local = cache.localPath(a);
    QFile file(local);
    if (file.open(QIODevice::ReadOnly)) {
        out.kept = true;
        out.body = file.readAll();
        out.keptWhole = out.body == expected;
    }
    // A leftover .part file alone counts as kept, but keptWhole stays false, since that needs the
    // final file to match byte for byte.
    out.kept = out.kept || QFile::exists(local + QStringLiteral(".part"));
    co_return out;
}

QCoro::Task<PathOutcome> viaAvatars(QString url, QString dir, QByteArray expected)
{
    PathOutcome out;
    // Pictures are held at the size shown: the whole one as the cache holds it.
    const QImage whole = Api::decodePicture(expected, Inbox::AvatarCache::heldSide()).convertToFormat(QImage::Format_ARGB32);
    const QUrl address(url);
    {
        Inbox::AvatarCache cache(dir);
        QObject context;
        Landed relay;
        QImage got;
        bool done = false;
        cache.load(address, &context, [&](const QImage &image) {
            got = image;
            done = true;
            emit relay.landed();
        });
        if (!done)
            co_await qCoro(&relay, &Landed::landed);
        out.succeeded = !got.isNull();
        const QImage inMemory = cache.cached(address);
        out.kept = !inMemory.isNull();
        out.keptWhole = out.kept && inMemory.size() == whole.size()
            && inMemory.convertToFormat(QImage::Format_ARGB32) == whole;
    }
    // What the disk part kept, read by a cache of its own once the avatars' one is gone.
    QNetworkDiskCache disk;
    disk.setCacheDirectory(dir);
    // Null when the disk holds no entry for the address; otherwise the device belongs to the
    // caller, which must delete it.
    if (QIODevice *stored = disk.data(address)) {
        const QByteArray bytes = stored->readAll();
        delete stored;
        // Both copies must be whole if both exist. Nothing in memory and a whole disk entry gives
        // true; a wrong picture in memory and a whole disk entry gives false. This has to be
        // worked out before `kept` is set below.
        out.keptWhole = (out.keptWhole || !out.kept) && bytes == expected;
        out.kept = true;
        out.body = bytes;
    }
    co_return out;
}

} // namespace

const char *name(ReadPath path)
{
    switch (path) {
    case ReadPath::guiRead: return "GUI thread's JSON read";
    case ReadPath::threadRead: return "network thread's read";
    case ReadPath::fetchMedia: return "media fetcher";
    case ReadPath::attachmentCache: return "attachment cache";
    case ReadPath::avatarCache: return "avatar cache";
    }
    return "?";
}

bool readsPicture(ReadPath path)
{
    return path == ReadPath::fetchMedia || path == ReadPath::attachmentCache || path == ReadPath::avatarCache;
}

QCoro::Task<PathOutcome> readThrough(ReadPath path, QString base, QByteArray expected, QString scratch, int round)
{
    Lumera::Config c = Lumera::Config::instance();
    c.baseURL = base;
    c.schoolSlug = QStringLiteral("test-school");
    Lumera::Config::set(c);
    QElapsedTimer clock;
    clock.start();
    // Round 3 reads /api/round/3 and caches in round-3, so no earlier round's copy can answer it.
    const QString own = QStringLiteral("/api/round/%1").arg(round);
    const QString dir = scratch + QStringLiteral("/round-%1").arg(round);
    PathOutcome out;
    switch (path) {
    case ReadPath::guiRead: out = co_await viaPipeline(false, own); break;
    case ReadPath::threadRead: out = co_await viaPipeline(true, own); break;
    case ReadPath::fetchMedia: out = co_await viaFetcher(own); break;
    case ReadPath::attachmentCache: out = co_await viaAttachments(base + own, dir, expected); break;
    case ReadPath::avatarCache: out = co_await viaAvatars(base + own, dir, expected); break;
    }
    // For the caches this includes reading back what they kept, not just the transfer.
    out.ms = clock.elapsed();
    co_return out;
}

} // namespace TestSupport

#include "CutPaths.moc"
