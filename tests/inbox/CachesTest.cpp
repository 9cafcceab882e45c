// The attachment and avatar caches against the scripted stub: names of local
// copies, what is kept of a download, drags, and the avatar's address rules.
#include "Await.h"
#include "StubServer.h"
#include "inbox/AttachmentCache.h"
#include "inbox/AvatarCache.h"
#include "inbox/MediaFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace TestSupport;
using Inbox::AttachmentCache;
using Inbox::AvatarCache;
using Models::ThreadAttachment;

namespace {

// An absent fileName and an empty one are different inputs, hence the optional; in both cases the
// local name has to come from the address.
ThreadAttachment attachment(const QString &url, std::optional<QString> fileName = std::nullopt)
{
    ThreadAttachment a;
    a.type = QStringLiteral("file");
    a.url = url;
    a.fileName = fileName;
    return a;
}

// Encodes a real picture in memory, so that a cache under test can decode what the stub serves.
// The size matters only to the test of large avatars.
QByteArray png(QColor color = Qt::red, QSize size = QSize(8, 8))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Status and content type are set apart from the body, so a test can pair a good picture with a
// 404 or a web page with a 200.
StubReply bytes(const QByteArray &body, int status = 200, QByteArray type = "application/octet-stream")
{
    StubReply r;
    r.status = status;
    r.body = body;
    r.contentType = type;
    return r;
}

// Waits for the download to end, not to succeed: it returns true after a 404 as well, so callers
// look at hasLocalCopy() afterwards.
bool waitDownload(AttachmentCache &cache, const QString &url)
{
    return spinUntil([&] { return !cache.isInFlight(url); });
}

} // namespace

// The name comes from fileName, else from the last part of the address's path without its query,
// else it is "file". Separators become underscores, and so does a leading dot: ..\..\evil turns
// into .._.._evil and then _._.._evil.
TEST(AttachmentNames, CleanedLocalNames)
{
    const struct {
        const char *url;
        std::optional<const char *> fileName;
        const char *expected;
    } cases[] = {
        {"https://s.example/files/x", "report/2024.pdf", "report_2024.pdf"},
        {"https://s.example/media/photo.jpg?sig=1", "", "photo.jpg"},
        {"https://s.example/media/photo.jpg?sig=1", std::nullopt, "photo.jpg"},
        {"http://[bad", std::nullopt, "file"},          // does not parse
        {"https://s.example/a", "..", "file"},          // would name the cache folder's parent
        {"https://s.example/a", ".", "file"},           // would name the key folder itself
        {"https://s.example/a", "..\\..\\evil", "_._.._evil"},
        {"https://s.example/a", "a\nb", "ab"},            // control characters dropped
        {"https://s.example/", std::nullopt, "file"},
    };
    for (const auto &c : cases) {
        // Keeps "no name" and "empty name" apart: nullopt stays nullopt, while "" becomes an empty
        // QString, so the table covers both.
        const auto name = c.fileName ? std::optional<QString>(QString::fromUtf8(*c.fileName)) : std::nullopt;
        EXPECT_EQ(AttachmentCache::localName(attachment(QString::fromUtf8(c.url), name)), QString::fromUtf8(c.expected))
            << c.url;
    }
}

TEST(AttachmentCacheTest, LocalPathStaysInsideItsFolder)
{
    QTemporaryDir dir;
    AttachmentCache cache(dir.path() + "/lmr-attachments");
    // "/etc/passwd" is here because an absolute name joined with QDir::filePath replaces the
    // folder instead of being added to it.
    for (const char *name : {"..", ".", "../../x", "/etc/passwd"}) {
        const QString path = cache.localPath(attachment("https://s.example/a", QString::fromUtf8(name)));
        const QFileInfo info(path);
        // A copy lies at cache folder, key folder, name, so two steps up from the file must be the
        // cache folder, whatever the sender called the file.
        EXPECT_EQ(QFileInfo(info.absolutePath()).absolutePath(), QFileInfo(cache.dir()).absoluteFilePath()) << name;
        // cleanPath resolves dots: an uncleaned name ".." in the key folder would come out as the
        // cache folder itself.
        EXPECT_NE(QDir::cleanPath(path), QDir::cleanPath(cache.dir())) << name;
    }
    // In QFile's permission flags the last two hex digits are the group's and the others' rights;
    // both must be empty.
    EXPECT_EQ(QFileInfo(cache.dir()).permissions() & 0x0077, 0) << "the folder is private";
}

TEST(AttachmentCacheTest, DownloadsOnceKeepsOnly2xxAndDragsTheFile)
{
    StubServer stub;
    stub.on("GET", "/files/report.pdf", bytes("%PDF-1.4 body"));
    stub.on("GET", "/files/missing.pdf", bytes("<html>404</html>", 404, "text/html"));
    QTemporaryDir dir;
    AttachmentCache cache(dir.path() + "/lmr-attachments");

    const ThreadAttachment ok = attachment(stub.baseUrl() + "/files/report.pdf", QStringLiteral("Отчёт.pdf"));
    // A drag before the download has finished carries the remote link.
    std::unique_ptr<QMimeData> early(cache.dragData(ok));
    ASSERT_EQ(early->urls().size(), 1);
    EXPECT_EQ(early->urls().first().toString(), ok.url);

    cache.prefetch(ok);
    cache.prefetch(ok); // a second prefetch while the first runs starts nothing
    // No events have run since prefetch(), so the address is marked as in flight by the call
    // itself. That mark is what lets the second prefetch see the first.
    EXPECT_TRUE(cache.isInFlight(ok.url));
    ASSERT_TRUE(waitDownload(cache, ok.url));
    // Counted after the download has ended, when a second request would have reached the stub too.
    EXPECT_EQ(stub.requestsTo("/files/report.pdf").size(), 1);
    ASSERT_TRUE(cache.hasLocalCopy(ok));
    QFile file(cache.localPath(ok));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "%PDF-1.4 body");
    // An attachment's address can name any host, so the download must not carry the user's
    // authorization.
    EXPECT_TRUE(stub.requestsTo("/files/report.pdf").first().header("authorization").isEmpty());
    std::unique_ptr<QMimeData> late(cache.dragData(ok));
    // The choice between remote link and local file is made when dragData() is called, so the
    // earlier drag keeps its link and only this one has the file.
    EXPECT_EQ(late->urls().first(), QUrl::fromLocalFile(cache.localPath(ok)));
    cache.prefetch(ok); // the copy is there: never fetched again
    // Looked at before events run: a download that had started would still be in flight here.
    EXPECT_FALSE(cache.isInFlight(ok.url));

    // A 404 page is never kept as the file; the next prefetch tries again.
    const ThreadAttachment gone = attachment(stub.baseUrl() + "/files/missing.pdf");
    // This one has no fileName, so its local name is taken from the address.
    cache.prefetch(gone);
    ASSERT_TRUE(waitDownload(cache, gone.url));
    EXPECT_FALSE(cache.hasLocalCopy(gone));
    // The partial file has to go as well, not just the finished name.
    EXPECT_FALSE(QFileInfo::exists(cache.localPath(gone) + ".part"));
    cache.prefetch(gone);
    ASSERT_TRUE(waitDownload(cache, gone.url));
    // Two requests for two prefetches: a failure is not remembered, unlike a finished copy, which
    // stops further requests.
    EXPECT_EQ(stub.requestsTo("/files/missing.pdf").size(), 2);
}

TEST(AttachmentCacheTest, RefusesAddressesThatAreNotWeb)
{
    QTemporaryDir dir;
    AttachmentCache cache(dir.path() + "/c");
    for (const char *url : {"file:///etc/passwd", "data:text/plain,hi", "http://[bad", "ftp://x/y"}) {
        cache.prefetch(attachment(QString::fromUtf8(url)));
        EXPECT_FALSE(cache.isInFlight(QString::fromUtf8(url))) << url;
    }
    // An address that does not parse drags the local address.
    std::unique_ptr<QMimeData> data(cache.dragData(attachment("http://[bad")));
    EXPECT_TRUE(data->urls().first().isLocalFile());
}

TEST(AvatarCacheTest, AddressRules)
{
    StubServer stub;
    // Has to come before the calls of url(), which put the current server's address in front of a
    // path such as "/uploads/a.png".
    stub.makeCurrent();
    // One leading slash is not enough to make a path: "//evil.example/x" has one too, yet it is an
    // address without a scheme that names another host.
    const struct {
        std::optional<const char *> text;
        std::optional<QString> url;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {"/uploads/a.png", stub.baseUrl() + "/uploads/a.png"},
        {"https://cdn.example/a.png", QStringLiteral("https://cdn.example/a.png")},
        {"http://cdn.example/a.png", QStringLiteral("http://cdn.example/a.png")},
        {"uploads/a.png", std::nullopt},     // would be glued into the host name
        {"@evil.example/x", std::nullopt},   // would name another host
        {"//evil.example/x", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto text = c.text ? std::optional<QString>(QString::fromUtf8(*c.text)) : std::nullopt;
        const auto url = AvatarCache::url(text);
        EXPECT_EQ(url.has_value(), c.url.has_value()) << c.text.value_or("(none)");
        // EXPECT_EQ above does not stop the test, so both optionals are checked before they are
        // read.
        if (url && c.url) {
            EXPECT_EQ(url->toString(), *c.url);
        }
    }
}

TEST(AvatarCacheTest, MemoryHitsErrorPagesAndDiskCache)
{
    StubServer stub;
    StubReply picture = bytes(png(), 200, "image/png");
    // Gives the picture a lifetime of 86400 seconds, one day, so the second cache below may use
    // the stored copy without asking the server again.
    picture.headers.append(Httpd::Header{"Cache-Control", "max-age=86400"});
    stub.on("GET", "/uploads/a.png", picture);
    // The body is a picture that decodes, so only the status can be the reason to refuse it; the
    // next one has a good status and a body that does not decode.
    stub.on("GET", "/uploads/gone.png", bytes(png(Qt::blue), 404, "image/png"));
    stub.on("GET", "/uploads/page.png", bytes("<html>oops</html>", 200, "text/html"));
    stub.makeCurrent();
    QTemporaryDir dir;
    QObject context;

    {
        // Lives only in this block: its pictures in memory are gone before the second cache opens
        // the same folder, which leaves the disk as the only local source.
        AvatarCache cache(dir.path() + "/avatars");
        const QUrl url = *AvatarCache::url(QStringLiteral("/uploads/a.png"));
        QImage got;
        bool called = false;
        cache.load(url, &context, [&](const QImage &i) { got = i; called = true; });
        ASSERT_TRUE(spinUntil([&] { return called; }));
        EXPECT_FALSE(got.isNull());
        EXPECT_FALSE(cache.cached(url).isNull());
        // A memory hit answers at once, without a request.
        bool atOnce = false;
        // The callback runs inside load() on a memory hit, so the flag is read without waiting.
        cache.load(url, &context, [&](const QImage &i) { atOnce = !i.isNull(); });
        EXPECT_TRUE(atOnce);
        EXPECT_EQ(stub.requestsTo("/uploads/a.png").size(), 1);

        // A 404 (even with an image body) and a page that is no image leave the fallback.
        for (const char *path : {"/uploads/gone.png", "/uploads/page.png"}) {
            const QUrl bad = *AvatarCache::url(QString::fromUtf8(path));
            bool done = false;
            QImage image;
            // A failed load still calls back, with a null image; a caller can wait for the call
            // and then keep its fallback.
            cache.load(bad, &context, [&](const QImage &i) { image = i; done = true; });
            ASSERT_TRUE(spinUntil([&] { return done; }));
            EXPECT_TRUE(image.isNull()) << path;
            EXPECT_TRUE(cache.cached(bad).isNull()) << path;
        }
    }
    // A new cache over the same disk folder answers from disk.
    AvatarCache again(dir.path() + "/avatars");
    bool done = false;
    QImage image;
    again.load(*AvatarCache::url(QStringLiteral("/uploads/a.png")), &context, [&](const QImage &i) { image = i; done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(stub.requestsTo("/uploads/a.png").size(), 1) << "served from the disk cache";
}

TEST(AvatarCacheTest, CallbackSkippedOnceTheContextIsGone)
{
    StubServer stub;
    StubReply slow = bytes(png(), 200, "image/png");
    // The delay keeps the answer away until the context has been destroyed.
    slow.delayMs = 200;
    stub.on("GET", "/uploads/slow.png", slow);
    stub.makeCurrent();
    QTemporaryDir dir;
    AvatarCache cache(dir.path() + "/avatars");
    bool called = false;
    auto context = std::make_unique<QObject>();
    const QUrl url = *AvatarCache::url(QStringLiteral("/uploads/slow.png"));
    cache.load(url, context.get(), [&](const QImage &) { called = true; });
    context.reset();
    // The load outlives its context and still fills the cache. The wait is on the cache because
    // the callback, the usual sign of the end, must not come.
    ASSERT_TRUE(spinUntil([&] { return !cache.cached(url).isNull(); }));
    EXPECT_FALSE(called);
}

// An avatar is held only as large as it is shown (at the screen's pixel
// ratio); the same picture sent in a chat keeps its whole size on disk.
TEST(AvatarCacheTest, ALargeAvatarIsHeldSmallAChatPictureWhole)
{
    StubServer stub;
    const QByteArray large = png(Qt::darkGreen, QSize(1200, 800));
    stub.on("GET", "/uploads/large.png", bytes(large, 200, "image/png"));
    stub.makeCurrent();
    QTemporaryDir dir;
    QObject context;

    AvatarCache avatars(dir.path() + "/avatars");
    // Depends on the screen's pixel ratio, so the expected size is worked out from it and not
    // written as a number.
    const int side = AvatarCache::heldSide();
    EXPECT_GE(side, AvatarCache::kLargestShownSide);
    const QUrl url = *AvatarCache::url(QStringLiteral("/uploads/large.png"));
    QImage got;
    bool called = false;
    avatars.load(url, &context, [&](const QImage &i) { got = i; called = true; });
    ASSERT_TRUE(spinUntil([&] { return called; }));
    // The shorter side is brought to `side` and the 3:2 shape is kept: for a side of 96, 1200x800
    // would become 144x96.
    EXPECT_EQ(got.size(), QSize(side * 3 / 2, side));
    // The copy in memory is the small one too, not just the image handed to the callback.
    EXPECT_EQ(avatars.cached(url).size(), got.size());

    AttachmentCache files(dir.path() + "/files");
    ThreadAttachment picture = attachment(stub.baseUrl() + "/uploads/large.png", QStringLiteral("photo.png"));
    picture.type = QStringLiteral("image");
    files.prefetch(picture);
    ASSERT_TRUE(waitDownload(files, picture.url));
    ASSERT_TRUE(files.hasLocalCopy(picture));
    // Decodes the file on disk to show that the attachment cache did not scale it.
    EXPECT_EQ(QImage(files.localPath(picture)).size(), QSize(1200, 800));
}
