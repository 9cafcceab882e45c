// The update check: versions, the feed read from a stub server (newer, same,
// unreachable, malformed), the deployment setting, and what the user is shown.
#include "Await.h"
#include "StubServer.h"
#include "base/Config.h"
#include "platform/ExternalUrl.h"
#include "shell/UpdateController.h"
#include "root/UpdateDialogs.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace TestSupport;
using Kind = UpdateCheckResult::Kind;

namespace {

// Points the update feed at `url` for one test.
class FeedSetting {
public:
    // Takes a copy of the whole configuration before changing one field of it, so the other
    // settings stay as they are while the feed is replaced.
    explicit FeedSetting(const QString &url) : m_saved(Lumera::Config::instance())
    {
        Lumera::Config c = m_saved;
        c.updateFeedURL = url;
        Lumera::Config::set(c);
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT.
    // Objects of this class must end in reverse order of creation, as scopes do, or an older
    // setting would be put back over a newer one.
    ~FeedSetting() { Lumera::Config::set(m_saved); }

private:
    Lumera::Config m_saved;
};

// What a presenter was told, kept outside it because the controller holds the presenter. The two
// lists grow together, so the same index in both belongs to one call; lastOpen is from the latest
// call alone.
struct Presented {
    QList<UpdateCheckResult> results;
    QList<bool> withOpenPage;
    std::function<void()> lastOpen;
};

// Keeps a reference to the caller's Presented, which must outlive the controller that holds this
// object. In the tests it is declared before the controller, so it is destroyed after it.
class RecordingPresenter : public UpdatePresenter {
public:
    explicit RecordingPresenter(Presented &out) : m_out(out) {}
    void present(const UpdateCheckResult &result, std::function<void()> openPage) override
    {
        m_out.results << result;
        // The callback is tested before the next line moves it away; after the move its state
        // could not be relied on.
        m_out.withOpenPage << bool(openPage);
        m_out.lastOpen = std::move(openPage);
    }

private:
    Presented &m_out;
};

// Records what would go to the browser.
class OpenedUrls {
public:
    OpenedUrls()
    {
        // The opener is shared by the whole process and captures `this`, so the object must stay
        // in place while installed. Returning true reports the page as opened.
        Platform::setExternalOpener([this](const QUrl &url) {
            urls << url;
            return true;
        });
    }
    // An empty function takes the recorder out again, so that no later call reaches the destroyed
    // list.
    ~OpenedUrls() { Platform::setExternalOpener({}); }
    QList<QUrl> urls;
};

// Runs one complete check against a path on the stub. The feed setting lasts until the function
// returns, and the check is awaited within it. `ours` is the installed version the feed is
// compared with.
UpdateCheckResult checkAgainst(StubServer &stub, const QByteArray &path, const QString &ours = QStringLiteral("1.2.0"))
{
    FeedSetting feed(stub.baseUrl() + QString::fromLatin1(path));
    UpdateController controller(ours);
    auto outcome = await(controller.check());
    // A feed that fails is still an ok() outcome, with the failure carried in the result's kind.
    // An outcome that is not ok fails the test here, and the default result below lets the caller
    // continue without reading an empty value.
    EXPECT_TRUE(outcome.ok());
    return outcome.value.value_or(UpdateCheckResult{});
}

} // namespace

TEST(UpdateVersions, ComparedNumericallyPartByPart)
{
    // `want` is -1, 0 or 1 as `a` is older than, equal to or newer than `b`, and empty when the
    // two cannot be compared.
    struct Case {
        const char *a, *b;
        std::optional<int> want;
    };
    // Parts are compared as numbers: "1.9" is older than "1.10" because 9 < 10, though as text it
    // would sort after it. Missing parts count as zero, so "1.2" equals "1.2.0", and a leading
    // zero changes nothing. An empty part, a letter, a sign, a space or a number too large to hold
    // makes the comparison fail instead of guessing.
    const Case cases[] = {
        {"1.2.0", "1.2.0", 0},  {"1.2", "1.2.0", 0},       {"1.9", "1.10", -1},   {"2.0", "1.99.99", 1},
        {"0.1.0", "0.1.1", -1}, {"10", "9", 1},            {"1.2.0", "01.2", 0},  {"", "1", std::nullopt},
        {"1..2", "1", std::nullopt}, {"1.2a", "1", std::nullopt}, {"v1.2", "1.2", std::nullopt},
        {"1.2.", "1.2", std::nullopt}, {" 1.2", "1.2", std::nullopt},
        {"99999999999999999999999", "1", std::nullopt}, {"1.-1", "1", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(UpdateController::compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.want);
        if (c.want) {
            // Swapping the arguments must flip the sign: 1.9 against 1.10 gives -1, so 1.10
            // against 1.9 gives 1.
            EXPECT_EQ(UpdateController::compareVersions(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), -*c.want);
        }
    }
}

TEST(UpdateFeed, NewerVersionOffersItsPage)
{
    StubServer stub;
    stub.on("GET", "/feed.json", StubReply::json(R"({"version": "1.10.0", "url": "https://example.org/download"})"));
    // The first parts are equal and 9 < 10 in the second, so the feed is newer even though the
    // installed version ends in a larger third part.
    const UpdateCheckResult r = checkAgainst(stub, "/feed.json", QStringLiteral("1.9.3"));
    EXPECT_EQ(r.kind, Kind::Available);
    EXPECT_EQ(r.latestVersion, QStringLiteral("1.10.0"));
    EXPECT_EQ(r.currentVersion, QStringLiteral("1.9.3"));
    EXPECT_EQ(r.page, QUrl(QStringLiteral("https://example.org/download")));

    // Asserted before first() is called, which needs a non-empty list. It also shows that one
    // check costs one request.
    ASSERT_EQ(stub.requests().size(), 1);
    const auto &req = stub.requests().first();
    EXPECT_FALSE(req.hasHeader("authorization")) << "the feed never gets the school's token";
    EXPECT_FALSE(req.hasHeader("x-school-slug"));
}

TEST(UpdateFeed, SameOrOlderVersionIsUpToDate)
{
    StubServer stub;
    // The installed version defaults to 1.2.0. The first feed's "1.2" equals it once the missing
    // part counts as zero, and the second feed's 1.1.9 is older. Both feeds carry a valid URL,
    // which must be left out of the result.
    stub.on("GET", "/same", StubReply::json(R"({"version": "1.2", "url": "https://example.org/d"})"));
    stub.on("GET", "/older", StubReply::json(R"({"version": "1.1.9", "url": "https://example.org/d"})"));
    for (const QByteArray &path : {QByteArray("/same"), QByteArray("/older")}) {
        const UpdateCheckResult r = checkAgainst(stub, path);
        EXPECT_EQ(r.kind, Kind::UpToDate) << path.constData();
        EXPECT_FALSE(r.page.has_value());
    }
}

TEST(UpdateFeed, UnreachableOrRefusedFeedFails)
{
    StubServer stub;
    // The stub closes the connection without an answer, so there is no HTTP status to report. The
    // error's wording is left open and just has to be non-empty, while the 404 below has a fixed
    // text.
    StubReply hangUp;
    hangUp.hangUp = true;
    stub.on("GET", "/drop", hangUp);
    stub.on("GET", "/missing", StubReply::json("{}", 404));

    const UpdateCheckResult dropped = checkAgainst(stub, "/drop");
    EXPECT_EQ(dropped.kind, Kind::Failed);
    EXPECT_FALSE(dropped.error.isEmpty());

    const UpdateCheckResult missing = checkAgainst(stub, "/missing");
    EXPECT_EQ(missing.kind, Kind::Failed);
    EXPECT_EQ(missing.error, QStringLiteral("Ошибка сервера (404)"));

    // The inner scope ends the server but keeps its address, which gives a URL where nothing is
    // listening any more. checkAgainst() needs a running stub, so its steps are written out for
    // this case.
    QString closedBase;
    {
        StubServer gone;
        closedBase = gone.baseUrl();
    }
    FeedSetting feed(closedBase + QStringLiteral("/feed.json"));
    UpdateController controller(QStringLiteral("1.0"));
    const auto outcome = await(controller.check());
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome.value->kind, Kind::Failed);
    EXPECT_FALSE(outcome.value->error.isEmpty());
}

TEST(UpdateFeed, MalformedFeedsFailWithoutOffering)
{
    // The cases go from the outside in: text that is not JSON, JSON that is not an object, an
    // object without a version, a version that is not a string, strings that do not parse as a
    // version, and an empty body. They share one error text, and a valid URL beside a bad version
    // is still not offered.
    const char *bodies[] = {
        "not json",
        "[1, 2]",
        "\"1.3.0\"",
        "{}",
        R"({"version": 2})",
        R"({"version": null, "url": "https://example.org"})",
        R"({"version": "1.x", "url": "https://example.org"})",
        R"({"version": "", "url": "https://example.org"})",
        "",
    };
    StubServer stub;
    for (const char *body : bodies) {
        SCOPED_TRACE(body);
        stub.on("GET", "/feed", StubReply::json(body));
        const UpdateCheckResult r = checkAgainst(stub, "/feed");
        EXPECT_EQ(r.kind, Kind::Failed);
        EXPECT_EQ(r.error, QStringLiteral("Неверный формат ленты обновлений"));
        EXPECT_FALSE(r.page.has_value());
    }
}

TEST(UpdateFeed, OnlyWebPagesAreOffered)
{
    struct Case {
        const char *url;
        bool offered;
    };
    const Case cases[] = {
        {"https://example.org/download", true}, {"http://example.org/x", true},  {"HTTPS://example.org/x", true},
        {"file:///etc/passwd", false},           {"javascript:alert(1)", false}, {"/relative/page", false},
        {"ftp://example.org/x", false},          {"https://", false},
    };
    StubServer stub;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        // Registering the path again replaces the previous case's reply. Version 9.0 is newer than
        // the default 1.2.0 in every case, so the result stays Available and just the presence of
        // the page varies.
        stub.on("GET", "/feed",
                StubReply::json(QByteArray(R"({"version": "9.0", "url": ")") + c.url + QByteArray("\"}")));
        const UpdateCheckResult r = checkAgainst(stub, "/feed");
        EXPECT_EQ(r.kind, Kind::Available);
        EXPECT_EQ(r.page.has_value(), c.offered);
    }
    OpenedUrls opened;
    // openDownloadPage() checks the address itself and does not rely on the feed check having
    // filtered it. A refused address returns false without reaching the opener, which the empty
    // list confirms.
    EXPECT_FALSE(UpdateController::openDownloadPage(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_FALSE(UpdateController::openDownloadPage(QUrl(QStringLiteral("mailto:a@b.c"))));
    EXPECT_TRUE(opened.urls.isEmpty());
}

TEST(UpdateFeed, NoFeedMeansNotConfiguredAndNoRequest)
{
    // A setting of spaces counts as no setting. This is its own kind and not a failure, so the
    // user can be told that updates are not set up.
    for (const QString &setting : {QString(), QStringLiteral("   ")}) {
        FeedSetting feed(setting);
        UpdateController controller(QStringLiteral("1.0"));
        const auto outcome = await(controller.check());
        ASSERT_TRUE(outcome.ok());
        EXPECT_EQ(outcome.value->kind, Kind::NotConfigured);
    }
    // These settings are present but cannot be used: one has a scheme other than http or https,
    // the other has none. They end as Failed with a text about the address, distinct from the one
    // for a malformed feed.
    for (const QString &setting : {QStringLiteral("file:///tmp/feed.json"), QStringLiteral("feed.json")}) {
        FeedSetting feed(setting);
        UpdateController controller(QStringLiteral("1.0"));
        const auto outcome = await(controller.check());
        ASSERT_TRUE(outcome.ok());
        EXPECT_EQ(outcome.value->kind, Kind::Failed) << setting.toStdString();
        EXPECT_EQ(outcome.value->error, QStringLiteral("Неверный адрес ленты обновлений"));
    }
}

TEST(UpdateSetting, ReadFromTheFileAndTheEnvironment)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath(QStringLiteral("lumera.ini"));
    // The variable is removed for the test, since a value from the surrounding environment would
    // override the file. The old value is kept to be put back at the end.
    const QByteArray savedEnv = qgetenv("LUMERA_UPDATE_FEED_URL");
    qunsetenv("LUMERA_UPDATE_FEED_URL");
    EXPECT_EQ(Lumera::Config::load(ini).updateFeedURL, QString()) << "no feed by default";
    {
        // The scope matters: QSettings writes its pending changes when destroyed, so the file is
        // complete before load() reads it.
        QSettings file(ini, QSettings::IniFormat);
        file.setValue(QStringLiteral("Update/feedURL"), QStringLiteral("https://updates.example.org/feed.json"));
    }
    EXPECT_EQ(Lumera::Config::load(ini).updateFeedURL, QStringLiteral("https://updates.example.org/feed.json"));
    // The file still holds its own address at this point, so getting the other one shows that the
    // environment takes precedence.
    qputenv("LUMERA_UPDATE_FEED_URL", "https://env.example.org/f.json");
    EXPECT_EQ(Lumera::Config::load(ini).updateFeedURL, QStringLiteral("https://env.example.org/f.json"));
    // qgetenv() returns a null array for an unset variable and an empty one for a variable set to
    // nothing. Testing isNull() restores each of these states as it was.
    if (savedEnv.isNull())
        qunsetenv("LUMERA_UPDATE_FEED_URL");
    else
        qputenv("LUMERA_UPDATE_FEED_URL", savedEnv);
}

TEST(UpdateCheckNow, PresentsTheOutcomeAndOpensOnlyTheOfferedPage)
{
    StubServer stub;
    stub.on("GET", "/feed", StubReply::json(R"({"version": "3.0.0", "url": "https://example.org/get"})"));
    FeedSetting feed(stub.baseUrl() + QStringLiteral("/feed"));
    Presented presented;
    UpdateController controller(QStringLiteral("2.9"));
    controller.setPresenter(std::make_shared<RecordingPresenter>(presented));

    // The call returns while the request is still under way, so checking() is already true on the
    // next line. That flag is what makes the second call a no-op.
    controller.checkForUpdates();
    EXPECT_TRUE(controller.checking());
    controller.checkForUpdates(); // a second click while checking does nothing
    ASSERT_TRUE(spinUntil([&] { return !presented.results.isEmpty(); }));
    // The result can be presented before the controller has finished its own work. One more pass
    // lets it clear its checking state and would also let a second result show up.
    QCoreApplication::processEvents();
    EXPECT_EQ(presented.results.size(), 1);
    EXPECT_EQ(stub.requests().size(), 1);
    EXPECT_FALSE(controller.checking());
    EXPECT_EQ(presented.results.first().kind, Kind::Available);
    // Guards the call below, since calling an empty std::function throws.
    ASSERT_TRUE(presented.withOpenPage.first());

    // The recorder is installed after the check, and the page is opened by invoking the callback,
    // as the user's click would.
    OpenedUrls opened;
    presented.lastOpen();
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl(QStringLiteral("https://example.org/get"))});
}

TEST(UpdateCheckNow, UpToDateOffersNothingToOpen)
{
    StubServer stub;
    stub.on("GET", "/feed", StubReply::json(R"({"version": "2.9", "url": "https://example.org/get"})"));
    FeedSetting feed(stub.baseUrl() + QStringLiteral("/feed"));
    Presented presented;
    UpdateController controller(QStringLiteral("2.9"));
    controller.setPresenter(std::make_shared<RecordingPresenter>(presented));
    controller.checkForUpdates();
    ASSERT_TRUE(spinUntil([&] { return !presented.results.isEmpty(); }));
    EXPECT_EQ(presented.results.first().kind, Kind::UpToDate);
    // The feed does name a page, but with equal versions the presenter gets an empty callback and
    // so has nothing to attach to a button.
    EXPECT_FALSE(presented.withOpenPage.first());
}

TEST(UpdateMessage, OffersTheDownloadPageButton)
{
    // The result is filled in by hand, so the message box is tested without a feed or a
    // controller. The window must outlive `boxes`, which is given a pointer to it.
    QWidget window;
    UpdateMessageBoxes boxes(&window);
    UpdateCheckResult r;
    r.kind = Kind::Available;
    r.currentVersion = QStringLiteral("1.0");
    r.latestVersion = QStringLiteral("1.1");
    r.page = QUrl(QStringLiteral("https://example.org/get"));
    int opened = 0;
    // present() has to return while the box is still open; a blocking dialog would never reach the
    // lines that look for it and click its button.
    boxes.present(r, [&opened] { ++opened; });
    // The box is found by object name among the window's children, so it has to be parented to the
    // window and keep that name.
    auto *box = window.findChild<QMessageBox *>(QStringLiteral("updateMessage"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Доступна версия 1.1, установлена 1.0."));
    auto *open = box->findChild<QPushButton *>(QStringLiteral("openDownloadPage"));
    ASSERT_TRUE(open);
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(opened, 1);

    // title() and text() are static and depend on the result alone, so the remaining kinds are
    // checked without opening a box. For a failed check the error is shown word for word.
    UpdateCheckResult none;
    none.kind = Kind::NotConfigured;
    EXPECT_EQ(UpdateMessageBoxes::title(none), QStringLiteral("Обновления не настроены"));
    UpdateCheckResult failed;
    failed.kind = Kind::Failed;
    failed.error = QStringLiteral("Ошибка сервера (500)");
    EXPECT_EQ(UpdateMessageBoxes::text(failed), QStringLiteral("Ошибка сервера (500)"));
}
