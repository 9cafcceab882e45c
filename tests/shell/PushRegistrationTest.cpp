// The application delegate and push registration: permission, activation,
// the device token posted to the school's service, and what reaches the log.
#include "Await.h"
#include "LogCapture.h"
#include "ShellFixture.h"
#include "StubServer.h"
#include "shell/AppDelegate.h"
#include "shell/MacPushAPI.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

using namespace TestSupport;

namespace {

// A push service that answers as told, at once.
class FakePushSource : public Platform::PushTokenSource {
public:
    bool grant = true;
    std::optional<QString> authError;
    // A token takes precedence over a failure. With neither set, a registration is counted but
    // gets no answer.
    std::optional<QByteArray> token;
    std::optional<QString> failure;
    int authRequests = 0;
    int registrations = 0;

    // Emits before returning, so whatever is connected directly runs inside the call.
    void requestAuthorization() override
    {
        ++authRequests;
        emit authorizationAnswered(grant, authError);
    }
    void registerForRemoteNotifications() override
    {
        ++registrations;
        if (token)
            emit tokenReceived(*token);
        else if (failure)
            emit registrationFailed(*failure);
    }
};

// Thirty-two bytes, the first four chosen for their zeros: 00, 0f, a0 and ff. A conversion that
// drops a leading zero would shorten or shift the hex text, which must begin with 000fa0ff.
QByteArray sampleToken()
{
    QByteArray bytes;
    for (int i = 0; i < 32; ++i)
        bytes.append(char((i * 37 + 0x0b) & 0xff));
    bytes[0] = char(0x00);
    bytes[1] = char(0x0f);
    bytes[2] = char(0xa0);
    bytes[3] = char(0xff);
    return bytes;
}

class Push : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        stub.makeCurrent();
        savedVersion = QCoreApplication::applicationVersion();
        auto source = std::make_unique<FakePushSource>();
        // Kept before the move, because the delegate owns the source afterwards. Use this pointer
        // only while the delegate lives.
        fake = source.get();
        delegate = std::make_unique<AppDelegate>(std::move(source));
    }
    void TearDown() override
    {
        delegate.reset();
        // The hook is static and outlives the fixture. One test fills it with a lambda that refers
        // to a local counter, so leaving it set would let a later activation write to a dead
        // variable.
        AppDelegate::onBecomeActive = nullptr;
        // The application version belongs to the whole process, so a test that changes it would
        // otherwise affect those after it.
        QCoreApplication::setApplicationVersion(savedVersion);
        ShellFixture::TearDown();
    }
    // Lets queued work run.
    static void settle()
    {
        // Several passes, because work run in one pass may queue more for the next.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    StubServer stub;
    QString savedVersion;
    FakePushSource *fake = nullptr;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

TEST(PushToken, EveryByteIsTwoLowerCaseDigits)
{
    // The bytes 00, 0f and 10 catch lost zeros, and the letters catch upper case.
    EXPECT_EQ(MacPushAPI::hexToken(QByteArray::fromHex("000f10a0ff7b")), QStringLiteral("000f10a0ff7b"));
    EXPECT_EQ(MacPushAPI::hexToken(QByteArray()), QString());
    const QByteArray bytes = sampleToken();
    const QString hex = MacPushAPI::hexToken(bytes);
    EXPECT_EQ(hex.size(), 2 * bytes.size());
    EXPECT_EQ(hex, hex.toLower());
    EXPECT_TRUE(hex.startsWith(QStringLiteral("000fa0ff")));
}

TEST(PushToken, LogShowsOnlyAShortPrefix)
{
    EXPECT_EQ(MacPushAPI::tokenForLog(QStringLiteral("000fa0ff11223344")), QStringLiteral("000fa0ff…"));
    // A token shorter than eight digits is shown whole and still gets the ellipsis.
    EXPECT_EQ(MacPushAPI::tokenForLog(QStringLiteral("abc")), QStringLiteral("abc…"));
}

TEST(PushToken, BodyFallsBackToMacAndZero)
{
    struct Case {
        QString host, version, wantName, wantVersion;
    };
    const Case cases[] = {
        {QStringLiteral("office-pc"), QStringLiteral("1.4.2"), QStringLiteral("office-pc"), QStringLiteral("1.4.2")},
        {QString(), QStringLiteral("1.4.2"), QStringLiteral("Mac"), QStringLiteral("1.4.2")},
        {QStringLiteral("office-pc"), QString(), QStringLiteral("office-pc"), QStringLiteral("0")},
    };
    for (const Case &c : cases) {
        // An empty host becomes "Mac" and an empty version "0", each independently of the other.
        // Comparing the whole object also catches extra or missing fields.
        const QJsonObject body = MacPushAPI::registrationBody(QStringLiteral("00ff"), c.host, c.version);
        EXPECT_EQ(body, (QJsonObject{{"token", "00ff"},
                                     {"platform", "macos"},
                                     {"deviceName", c.wantName},
                                     {"appVersion", c.wantVersion}}));
    }
}

TEST_F(Push, ActivationAsksForPermissionRegistersAndCallsTheHook)
{
    LogCapture log;
    int hookCalls = 0;
    AppDelegate::onBecomeActive = [&hookCalls] { ++hookCalls; };
    // Emitted by hand, so the test does not depend on a window really gaining focus. Of the three
    // changes only the two to active may count.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    settle();
    EXPECT_EQ(hookCalls, 2);
    EXPECT_EQ(fake->authRequests, 2);
    EXPECT_EQ(fake->registrations, 2) << "every granted activation registers again";
    // An absent error is logged as "nil", not as an empty text.
    EXPECT_EQ(log.starting(QStringLiteral("[APNs-linux] auth granted=")),
              QStringList(2, QStringLiteral("[APNs-linux] auth granted=true err=nil")));
}

TEST_F(Push, RefusedPermissionRegistersNothing)
{
    LogCapture log;
    fake->grant = false;
    fake->authError = QStringLiteral("Отказано");
    delegate->applicationDidBecomeActive();
    // The second activation asks again: a refusal is not remembered, so permission granted later
    // can still take effect.
    delegate->applicationDidBecomeActive();
    settle();
    EXPECT_EQ(fake->registrations, 0);
    EXPECT_EQ(log.starting(QStringLiteral("[APNs-linux] auth")),
              QStringList(2, QStringLiteral("[APNs-linux] auth granted=false err=Отказано")));
    EXPECT_TRUE(stub.requests().isEmpty());
}

TEST_F(Push, ActivationBeforeTheHookIsFilledRefreshesNothing)
{
    AppDelegate::onBecomeActive = nullptr;
    delegate->applicationDidBecomeActive(); // must not call an empty hook
    settle();
    EXPECT_EQ(fake->authRequests, 1);
}

TEST_F(Push, FailedRegistrationOnlyLogs)
{
    LogCapture log;
    fake->failure = QStringLiteral("no network");
    // Permission is granted by default, so the request goes on to registration, where the fake has
    // a failure and no token to give.
    delegate->requestMacPush();
    settle();
    EXPECT_EQ(log.starting(QStringLiteral("[APNs-linux] register error: ")),
              QStringList{QStringLiteral("[APNs-linux] register error: no network")});
    EXPECT_TRUE(stub.requests().isEmpty());
}

TEST_F(Push, DeviceTokenIsPostedWithTheSignInTokenAndNeverLoggedInFull)
{
    // The sign-in token has to be stored before the launch, since without one the registration
    // ends without a request.
    ASSERT_TRUE(AuthTokenStore::save(QStringLiteral("tok-1")));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.5.1"));
    stub.on("POST", "/api/push/register", StubReply::json("{\"ok\":true}"));
    fake->token = sampleToken();
    const QString hex = MacPushAPI::hexToken(sampleToken());

    LogCapture log;
    delegate->applicationDidFinishLaunching();
    // The post runs asynchronously and ends with a log line under this prefix, so waiting for that
    // line means the request is complete and can be inspected.
    ASSERT_TRUE(spinUntil([&] { return !log.starting(QStringLiteral("[MacPushAPI]")).isEmpty(); }));

    ASSERT_EQ(stub.requestsTo("/api/push/register").size(), 1);
    const Httpd::Request req = stub.requestsTo("/api/push/register").first(); // a copy: the list is a temporary
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.headers.value("authorization"), "Bearer tok-1");
    EXPECT_EQ(req.headers.value("x-school-slug"), "test-school");
    EXPECT_EQ(req.headers.value("content-type"), "application/json");
    // The real host name varies between machines and may be empty, so the expected body applies
    // the same fallback to "Mac".
    const QString host = QSysInfo::machineHostName();
    EXPECT_EQ(QJsonDocument::fromJson(req.body).object(),
              (QJsonObject{{"token", hex},
                           {"platform", "macos"},
                           {"deviceName", host.isEmpty() ? QStringLiteral("Mac") : host},
                           {"appVersion", "2.5.1"}}));

    EXPECT_EQ(log.starting(QStringLiteral("[APNs-linux] token=")),
              QStringList{QStringLiteral("[APNs-linux] token=") + hex.left(8) + QStringLiteral("…")});
    EXPECT_EQ(log.starting(QStringLiteral("[MacPushAPI]")),
              QStringList{QStringLiteral("[MacPushAPI] register status=200")});
    // Nine digits are one more than the log may show, so any longer piece that starts at the
    // beginning of the token is caught.
    EXPECT_FALSE(log.mentions(hex.left(9))) << "no log line shows more than 8 digits of the device token";
    EXPECT_FALSE(log.mentions(QStringLiteral("tok-1")));
}

TEST_F(Push, EachOutcomeEndsInOneLine)
{
    struct Case {
        const char *name;
        std::optional<QString> signInToken;
        std::optional<StubReply> reply;
        QString wantLine; // prefix
        bool wantRequest;
    };
    // Makes the stub drop the connection, which gives a network error with no HTTP status.
    StubReply hangUp;
    hangUp.hangUp = true;
    const Case cases[] = {
        {"accepted", QStringLiteral("t"), StubReply::json("{}", 200), QStringLiteral("[MacPushAPI] register status=200"), true},
        {"server error", QStringLiteral("t"), StubReply::json("{\"message\":\"x\"}", 500),
         QStringLiteral("[MacPushAPI] register status=500"), true},
        {"rejected sign-in", QStringLiteral("t"), StubReply::json("{}", 401),
         QStringLiteral("[MacPushAPI] register status=401"), true},
        {"connection dropped", QStringLiteral("t"), hangUp, QStringLiteral("[MacPushAPI] register error: "), true},
        {"signed out", std::nullopt, std::nullopt,
         QStringLiteral("[MacPushAPI] нет токена авторизации — регистрация после логина"), false},
        {"empty sign-in token", QString(), std::nullopt,
         QStringLiteral("[MacPushAPI] нет токена авторизации — регистрация после логина"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        stub.clear();
        // Removes the token of the previous case, otherwise "signed out" would still find one and
        // send a request.
        AuthTokenStore::remove();
        // No value leaves the store without a token, whereas an empty QString is really saved.
        // Both must end in the same line and send nothing.
        if (c.signInToken) {
            ASSERT_TRUE(AuthTokenStore::save(*c.signInToken));
        }
        if (c.reply)
            stub.on("POST", "/api/push/register", *c.reply);
        LogCapture log;
        // The outcome is ok even for a 500, a 401 or a dropped connection: failures are reported
        // through the log alone.
        const auto outcome = await(MacPushAPI::registerToken(QStringLiteral("00ff00ff00ff")));
        ASSERT_TRUE(outcome.ok()) << "never throws";
        const QStringList lines = log.starting(QStringLiteral("[MacPushAPI]"));
        ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        // Only the beginning is compared, because the text after "register error: " depends on the
        // network layer.
        EXPECT_TRUE(lines.first().startsWith(c.wantLine)) << lines.first().toStdString();
        // (Qt's network layer may send again once over a dropped kept-alive connection.)
        EXPECT_EQ(!stub.requestsTo("/api/push/register").isEmpty(), c.wantRequest);
    }
}

TEST_F(Push, LinuxHasNoPushProvider)
{
    Platform::NoPushTokenSource source;
    std::optional<bool> granted;
    int tokens = 0;
    QObject::connect(&source, &Platform::PushTokenSource::authorizationAnswered,
                     [&granted](bool g, const std::optional<QString> &) { granted = g; });
    QObject::connect(&source, &Platform::PushTokenSource::tokenReceived, [&tokens] { ++tokens; });
    source.requestAuthorization();
    // Spins the event loop, so the test holds whether the answer comes during the call or later.
    ASSERT_TRUE(spinUntil([&] { return granted.has_value(); }));
    EXPECT_TRUE(*granted);
    source.registerForRemoteNotifications();
    // Gives a token that was queued the chance to arrive; checking at once could miss it.
    settle();
    EXPECT_EQ(tokens, 0);
}
