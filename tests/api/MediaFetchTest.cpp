// The one fetcher of images and media against the stub: which addresses it
// takes, where the token goes, redirects, statuses and the size cap.
#include "Await.h"
#include "StubApiTest.h"
#include "api/Api.h"
#include "api/MediaFetch.h"
#include "base/Error.h"
#include "base/Launch.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPointer>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Checks the fetcher that loads images and media, from turning address text into a URL to the
// bytes or the error that come back. Two stub servers play two origins, so a test can see which of
// them was asked and whether the token was sent along. Data addresses and picture decoding need no
// server and are tested without the fixture. The last test stops the network layer while a
// transfer is open, then fetches again to show that it starts anew.
class MediaFetch : public StubApiTest {
protected:
    StubServer other; // another origin
};

// The parameters are taken by value because a coroutine keeps its own copies across suspension;
// references to a caller's temporaries could dangle by then.
QCoro::Task<QByteArray> fetchText(QString address, std::optional<QString> token, qint64 cap = Api::kMaxImageBytes)
{
    const std::optional<QUrl> url = Api::mediaFetchURL(address);
    // When the text was refused, the raw address is passed on as a URL anyway, so fetchMedia has
    // to refuse it by itself and not rely on the earlier check.
    co_return co_await Api::fetchMedia(url.value_or(QUrl(address)), std::move(token), cap);
}

} // namespace

TEST_F(MediaFetch, OnlyWebAddressesAndServerPaths)
{
    stub.on("GET", "/media/a.png", StubReply::json("PNG"));
    struct Case { QString address; bool taken; };
    const QList<Case> cases = {
        {QStringLiteral("/media/a.png"), true},
        {QStringLiteral("  /media/a.png\n"), true},
        {stub.baseUrl() + QStringLiteral("/media/a.png"), true},
        {QStringLiteral("file:///etc/hostname"), false},
        {QStringLiteral("ftp://127.0.0.1/a.png"), false},
        {QStringLiteral("//evil/x"), false},
        {QStringLiteral("@evil/x"), false},
        {QStringLiteral("media/a.png"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("http:///nohost"), false},
        {QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        EXPECT_EQ(Api::mediaFetchURL(c.address).has_value(), c.taken);
        const auto out = await(fetchText(c.address, std::nullopt));
        if (c.taken) {
            EXPECT_TRUE(out.ok()) << out.errorText.toStdString();
            EXPECT_EQ(out.value.value_or(QByteArray()), "PNG");
        } else {
            EXPECT_TRUE(out.failedWith<Api::ApiError>()) << out.errorText.toStdString();
            // Refusals share one error text, whichever rule the address broke.
            EXPECT_EQ(out.errorText, QStringLiteral("Недопустимый адрес файла"));
        }
    }
    // URL objects that carry another host without a scheme are refused too.
    for (const QString &u : {QStringLiteral("//evil/x"), QStringLiteral("file:///etc/hostname")}) {
        const auto out = await(Api::fetchMedia(QUrl(u), std::nullopt, 100));
        EXPECT_TRUE(out.failedWith<Api::ApiError>()) << u.toStdString();
    }
    // A plain server path as a URL object is taken on the service.
    const auto path = await(Api::fetchMedia(QUrl(QStringLiteral("/media/a.png")), std::nullopt, 100));
    // The service address is filled in for a bare path, so callers may pass one without the base.
    EXPECT_TRUE(path.ok()) << path.errorText.toStdString();
}

// The same token is given for both addresses. The other origin still gets its request, but without
// the authorization and without the school header.
TEST_F(MediaFetch, TheTokenGoesOnlyToTheService)
{
    stub.on("GET", "/media/own.png", StubReply::json("own"));
    other.on("GET", "/pic.png", StubReply::json("theirs"));
    ASSERT_TRUE(await(fetchText(QStringLiteral("/media/own.png"), QStringLiteral("tk"))).ok());
    EXPECT_EQ(stub.last().header("authorization"), "Bearer tk");
    ASSERT_TRUE(await(fetchText(other.baseUrl() + QStringLiteral("/pic.png"), QStringLiteral("tk"))).ok());
    EXPECT_FALSE(other.last().hasHeader("authorization"));
    EXPECT_FALSE(other.last().hasHeader("x-school-slug"));
}

TEST_F(MediaFetch, RedirectsWithTheTokenStayAtHome)
{
    other.on("GET", "/pic.png", StubReply::json("theirs"));
    StubReply away;
    away.status = 302;
    away.body = "";
    // An absolute Location leads to the second stub, while the relative one further down has to be
    // resolved against the service.
    away.headers = {{"Location", other.baseUrl().toUtf8() + "/pic.png"}};
    stub.on("GET", "/media/away.png", away);
    StubReply home;
    home.status = 301;
    home.body = "";
    home.headers = {{"Location", "/media/final.png"}};
    stub.on("GET", "/media/home.png", home);
    stub.on("GET", "/media/final.png", StubReply::json("final"));
    // The copy keeps the 302 and the empty body; only the target changes.
    StubReply toFile = away;
    toFile.headers = {{"Location", "file:///etc/hostname"}};
    stub.on("GET", "/media/file.png", toFile);

    const auto withToken = await(fetchText(QStringLiteral("/media/away.png"), QStringLiteral("tk")));
    // With a token, a redirect to another origin ends the call with an error before the second
    // server is contacted.
    EXPECT_TRUE(withToken.failedWith<Api::ApiError>());
    EXPECT_TRUE(other.requests().isEmpty()) << "the token never follows a redirect to another origin";

    const auto same = await(fetchText(QStringLiteral("/media/home.png"), QStringLiteral("tk")));
    EXPECT_EQ(same.value.value_or(QByteArray()), "final");
    // Within the same origin the redirect is followed, and the token is sent again with the second
    // request.
    EXPECT_EQ(stub.last().header("authorization"), "Bearer tk");

    const auto noToken = await(fetchText(QStringLiteral("/media/away.png"), std::nullopt));
    // Without a token there is nothing to leak, so the same redirect is followed to the other
    // origin.
    EXPECT_EQ(noToken.value.value_or(QByteArray()), "theirs");
    EXPECT_FALSE(other.last().hasHeader("authorization"));

    // A redirect to a file address is refused even without a token, so the scheme rule holds for
    // redirect targets as well as for the first address.
    EXPECT_TRUE(await(fetchText(QStringLiteral("/media/file.png"), std::nullopt)).failedWith<Api::ApiError>());
}

TEST_F(MediaFetch, StatusSizeAndCutOff)
{
    stub.on("GET", "/media/missing.png", StubReply::json("<html>not found</html>", 404));
    const auto missing = await(fetchText(QStringLiteral("/media/missing.png"), std::nullopt));
    // An error status fails the call, and its HTML body is not handed out as if it were the file.
    EXPECT_TRUE(missing.failedWith<Api::ApiError>());
    EXPECT_EQ(missing.errorText, QStringLiteral("Файл недоступен (404)"));

    stub.on("GET", "/media/big.png", StubReply::json(QByteArray(4096, 'x')));
    const auto big = await(fetchText(QStringLiteral("/media/big.png"), std::nullopt, 1000));
    EXPECT_TRUE(big.failedWith<Api::ApiError>());
    EXPECT_EQ(big.errorText, QStringLiteral("Файл слишком большой"));
    const auto fits = await(fetchText(QStringLiteral("/media/big.png"), std::nullopt, 4096));
    // The cap is inclusive: 4096 bytes pass a cap of 4096, while the same body is refused at 1000.
    EXPECT_EQ(fits.value.value_or(QByteArray()).size(), 4096);

    // An endless body without a length is cut at the cap.
    stub.onRaw("GET", "/media/endless.png", [](const Httpd::Request &, Httpd::Responder *r) {
        r->beginStream(200, {}, "image/png");
        // The chunks add up to 1 MiB against a cap of 100 KiB. Six of them make 96 KiB and the
        // seventh 112 KiB, so the limit is crossed long before the end and has to be found by
        // counting what arrives.
        for (int i = 0; i < 64; ++i)
            r->writeChunk(QByteArray(16 * 1024, 'y'));
    });
    const auto endless = await(fetchText(QStringLiteral("/media/endless.png"), std::nullopt, 100 * 1024));
    EXPECT_EQ(endless.errorText, QStringLiteral("Файл слишком большой"));

    stub.onRaw("GET", "/media/cut.png", [](const Httpd::Request &, Httpd::Responder *r) {
        // The header promises 900 bytes, but the connection closes after the five of "short". The
        // partial body must not pass for a whole file, so this is a transport error and not a
        // status one.
        r->sendRaw("HTTP/1.1 200 OK\r\nContent-Length: 900\r\nConnection: close\r\n\r\nshort");
    });
    const auto cut = await(fetchText(QStringLiteral("/media/cut.png"), std::nullopt));
    EXPECT_TRUE(cut.failedWith<Lumera::TransportError>()) << cut.errorText.toStdString();

    const Api::Cancellation cancel;
    // The cancellation comes before the call starts. The file is also larger than the cap of 100,
    // yet the outcome has to be Cancelled.
    cancel.cancel();
    const auto cancelled = await(Api::fetchMedia(QUrl(QStringLiteral("/media/big.png")), std::nullopt, 100, cancel));
    EXPECT_TRUE(cancelled.failedWith<Api::Cancelled>());
}

// Data addresses are decoded without a request. The scheme and the base64 mark are matched in any
// letter case, and percent escapes are decoded in plain text. Base64 is strict: "aGk=" gives "hi",
// but "aGk" without its padding is refused.
TEST(MediaFetchData, DecodedLocallyUnderTheSameCap)
{
    const struct {
        const char *address;
        qint64 cap;
        std::optional<QByteArray> bytes; // absent: refused
    } cases[] = {
        {"data:image/png;base64,iVBORw0KGgo=", 100, QByteArray("\x89PNG\r\n\x1a\n")},
        {"  data:text/plain,hi%20there ", 100, QByteArray("hi there")},
        {"DATA:;BASE64,aGk=", 100, QByteArray("hi")},
        {"data:image/png;base64,%%%", 100, std::nullopt},      // broken
        {"data:image/png;base64,aGk", 100, std::nullopt},      // unpadded: broken
        {"data:image/png;base64", 100, std::nullopt},          // no comma
        {"data:image/png;base64,aGVsbG8gd29ybGQ=", 5, std::nullopt}, // over the cap
        {"data:text/plain,hello world", 5, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        const QString address = QString::fromLatin1(c.address);
        const auto out = await(Api::fetchMediaAddress(address, std::nullopt, c.cap));
        // The same address is tried through the URL entry point as well, since QUrl may rewrite
        // the text it parses; both ways must agree. It is trimmed by hand here, which
        // fetchMediaAddress does itself.
        const auto viaUrl = await(Api::fetchMedia(QUrl(address.trimmed()), std::nullopt, c.cap));
        if (c.bytes) {
            EXPECT_EQ(out.value.value_or(QByteArray("(failed)")), *c.bytes) << out.errorText.toStdString();
            EXPECT_EQ(viaUrl.value.value_or(QByteArray("(failed)")), *c.bytes) << viaUrl.errorText.toStdString();
        } else {
            EXPECT_TRUE(out.failedWith<Api::ApiError>());
            EXPECT_TRUE(viaUrl.failedWith<Api::ApiError>());
        }
    }
}

TEST(MediaFetchPictures, DecodedSmallerOnlyWhenAskedAndNeverEnlarged)
{
    // Encodes a plain one-colour image in memory, so the sizes are exact and no picture files are
    // needed.
    const auto encoded = [](QSize size, const char *format) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    };
    // The shorter side is scaled to coverSide and the longer one follows. For 1200x800 at 44 the
    // factor is 44/800 = 0.055, which gives 66x44; 800x1200 at 88 gives 88x132. A shorter side of
    // 20 is already below 44, so that picture stays as it is.
    const struct {
        QSize size;
        const char *format;
        int coverSide;
        QSize held;
    } cases[] = {
        {{1200, 800}, "PNG", 44, {66, 44}},   // covers the square, aspect kept
        {{800, 1200}, "JPEG", 88, {88, 132}},
        {{300, 300}, "PNG", 44, {44, 44}},
        {{30, 20}, "PNG", 44, {30, 20}},      // smaller: as it is
        {{1200, 800}, "JPEG", 0, {1200, 800}}, // no side: whole
    };
    for (const auto &c : cases) {
        const QImage image = Api::decodePicture(encoded(c.size, c.format), c.coverSide);
        EXPECT_EQ(image.size(), c.held) << c.size.width() << "x" << c.size.height() << " at " << c.coverSide;
    }
    // Bytes that are not a picture give a null image, which callers can test for, and not an
    // exception.
    EXPECT_TRUE(Api::decodePicture("<html>no picture</html>", 44).isNull());
}

namespace {
// Runs a fetch that nobody awaits and leaves its result in shared state. The shared pointers are
// held by value, so the state outlives the test body if an assert ends it early. The done flag is
// set after success and failure alike.
QCoro::Task<void> fetchInto(QUrl url, std::shared_ptr<QString> failure, std::shared_ptr<bool> done)
{
    try {
        auto call = Api::fetchMedia(url, std::nullopt, 1000);
        co_await std::move(call);
    } catch (const std::exception &e) {
        *failure = Lumera::describe(e);
    }
    *done = true;
}
} // namespace

// At exit every transfer ends before the process does: the call in flight
// resumes with its abort, the manager goes with the thread its connections
// ran on, and nothing is left open at the server. A later call gets a new one.
TEST_F(MediaFetch, AtExitEveryTransferEndsAndTheManagerGoes)
{
    // QPointer turns null when its responder is destroyed, so the later polling does not touch a
    // dead object.
    QList<QPointer<Httpd::Responder>> held;
    // The handler stores the responder and sends nothing, which keeps the transfer open until the
    // network is stopped.
    stub.onRaw("GET", "/slow.bin", [&held](const Httpd::Request &, Httpd::Responder *r) { held << r; });
    auto failure = std::make_shared<QString>();
    auto done = std::make_shared<bool>(false);
    Lumera::launch(fetchInto(QUrl(stub.baseUrl() + QStringLiteral("/slow.bin")), failure, done), "test fetch");
    // Waiting for the request to reach the server makes sure there is a live transfer to end;
    // stopping earlier would test nothing.
    ASSERT_TRUE(spinUntil([&] { return !held.isEmpty(); }));
    // The manager has to be noted before the stop, since asking for it afterwards would not return
    // the old one.
    QPointer<QNetworkAccessManager> manager(&Api::network());
    Api::stopNetwork();
    // This is checked without spinning: the manager must be gone by the time stopNetwork returns.
    EXPECT_FALSE(manager) << "the manager went";
    ASSERT_TRUE(spinUntil([&] { return *done; }));
    // A filled text shows that the waiting call ended with an exception and not with an ordinary
    // result.
    EXPECT_FALSE(failure->isEmpty());
    // The server may notice the closed connection a little later, so this polls until each held
    // responder is closed or gone.
    ASSERT_TRUE(spinUntil([&] {
        for (const QPointer<Httpd::Responder> &r : std::as_const(held))
            if (r && r->isOpen())
                return false;
        return true;
    }));
    StubReply ok;
    ok.body = "done";
    ok.contentType = "application/octet-stream";
    stub.on("GET", "/ok.bin", ok);
    const auto got = await(Api::fetchMedia(QUrl(stub.baseUrl() + QStringLiteral("/ok.bin")), std::nullopt, 1000));
    // A fetch after the stop has to work, which shows that stopping is not final for the process.
    ASSERT_TRUE(got.ok()) << got.errorText.toStdString();
    EXPECT_EQ(*got.value, "done");
}
