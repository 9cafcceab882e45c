// The session store: what creation restores, sign-in, sign-out, the "401"
// rule and the token's move out of the user defaults.
#include "Await.h"
#include "CachesRestored.h"
#include "ShellFixture.h"
#include "StubServer.h"
#include "shell/CacheWriter.h"
#include "shell/DiskCache.h"
#include "shell/Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <stdexcept>

using namespace TestSupport;

namespace {
// Owner, group and other bits of QFile::permissions().
constexpr int kModeBits = 0x7077;
} // namespace

namespace {

// Builds the records that the tests put into the cache files or into a live session. The builders
// use fixed values, so a whole record read back from disk can be compared with a freshly built one
// by equality, without going field by field.
class SessionStore : public ShellFixture {
protected:
    // Returned by value although QSettings cannot be copied: the returned temporary is built
    // directly in the caller's expression. Each call opens the application's default store anew.
    QSettings defaults() const { return QSettings(); }
    // Asks a fresh QSettings object. Objects on the same store within one process see each other's
    // changes at once, so a key removed by the session is already gone here.
    bool hasDefault(const char *key) const { return QSettings().contains(QLatin1String(key)); }

    // Tags are optional: std::nullopt is a client without any tag list, which is not the same as
    // an empty list. The creation time is fixed and in UTC, so comparisons depend neither on the
    // clock nor on the machine's time zone.
    static Models::AdminClient client(const QString &id, std::optional<QStringList> tags)
    {
        Models::AdminClient c;
        c.id = id;
        c.firstName = QStringLiteral("Анна");
        c.createdAt = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC);
        c.tags = std::move(tags);
        return c;
    }
    // Every thread built here has 2 unread messages, so a thread that is wrongly restored would
    // also raise the session's unread count above 0.
    static Models::AdminChatThread thread(const QString &id)
    {
        Models::AdminChatThread t;
        t.id = id;
        t.channel = Models::AdminChatChannel::tg;
        t.clientName = QStringLiteral("Мария");
        t.lastSnippet = QStringLiteral("Здравствуйте");
        t.unread = 2;
        t.lastAt = QDateTime(QDate(2024, 6, 2), QTime(8, 0, 0), Qt::UTC);
        return t;
    }
    // The numbers agree with each other: 4 of 10 lessons completed is a progress of 40.
    static Models::ClientCourse course(const QString &id)
    {
        Models::ClientCourse c;
        c.id = id;
        c.title = QStringLiteral("Курс");
        c.progress = 40;
        c.lessonsCount = 10;
        c.completedLessons = 4;
        return c;
    }
};

// What the startup loader saw while it ran. It is shared between the test and the loader, and the
// test reads it after sign-in has finished; the values at that moment cannot be had from the
// session later, since loading is false again by then.
struct StartupObservation {
    bool ran = false;
    bool loadingWhileRunning = false;
    std::optional<QString> tokenSeen;
    QString roleSeen;
    std::optional<QString> keychainSeen;
    QString roleDefaultSeen;
};

// A free coroutine, not a capturing lambda: its parameters are copied into the coroutine's own
// frame, while the captures of a lambda stay in the lambda object and can be gone before the body
// ends. The session is a plain pointer, so it must outlive the task.
QCoro::Task<void> observeStartup(Session *session, std::shared_ptr<Platform::MemorySecretStore> keychain,
                                 std::shared_ptr<StartupObservation> out)
{
    out->ran = true;
    out->loadingWhileRunning = session->loading();
    out->tokenSeen = session->token();
    out->roleSeen = session->role();
    // Reads the secret store directly instead of asking the session, so this shows that the token
    // was already written, not just held in memory.
    out->keychainSeen = keychain->read(QStringLiteral("mac_token"));
    out->roleDefaultSeen = QSettings().value(QStringLiteral("mac_role")).toString();
    co_return;
}

} // namespace

TEST_F(SessionStore, FirstStartIsEmptyAndMakesThePrivateCacheFolder)
{
    Session session;
    // The token is optional. No token at all means signed out, while a stored empty one counts as
    // signed in, so this checks for absence and not for emptiness.
    EXPECT_FALSE(session.token());
    EXPECT_TRUE(session.role().isEmpty());
    EXPECT_TRUE(session.userId().isEmpty());
    EXPECT_TRUE(session.userName().isEmpty());
    EXPECT_FALSE(session.avatarUrl());
    EXPECT_TRUE(session.clients().isEmpty());
    EXPECT_TRUE(session.favoriteIds().isEmpty());
    EXPECT_TRUE(session.threads().isEmpty());
    EXPECT_TRUE(session.clientCourses().isEmpty());
    EXPECT_EQ(session.period(), Session::Period::thisMonth);
    EXPECT_EQ(session.funnelPeriod(), QStringLiteral("7d"));
    EXPECT_EQ(session.bonusToday(), Api::BonusStats{});
    EXPECT_FALSE(session.inboxSSE().running());

    const QFileInfo folder(DiskCache::dir());
    EXPECT_TRUE(folder.isDir());
    EXPECT_EQ(folder.fileName(), QStringLiteral("LumeraMac"));
    EXPECT_TRUE(folder.absoluteFilePath().startsWith(home.path())) << "under the user's own data folder";
    // The mask is needed because QFile::permissions() also reports the bits of the current user,
    // which repeat the owner's here. A folder open to its owner alone gives 0x7700, and 0x7700 &
    // 0x7077 leaves 0x7000, the three owner flags. Any group or other bit would survive the mask
    // and break the equality.
    EXPECT_EQ(QFile::permissions(folder.absoluteFilePath()) & kModeBits,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
        << "no access for group or others";
}

TEST_F(SessionStore, RestoresIdentityAndCaches)
{
    keychain->items.insert(QStringLiteral("mac_token"), QStringLiteral("tk"));
    {
        // The block destroys this QSettings object before the session is created, so the values
        // are handed over to the store by then.
        QSettings d;
        d.setValue(QStringLiteral("mac_role"), QStringLiteral("Teacher"));
        d.setValue(QStringLiteral("mac_userId"), QStringLiteral("u7"));
        d.setValue(QStringLiteral("mac_userName"), QStringLiteral(" Анна Петрова "));
        d.setValue(QStringLiteral("mac_avatar"), QStringLiteral("https://x/a.png"));
    }
    // Three clients that tell the favourite rule apart: the exact lower-case tag among others, the
    // same word with a capital letter, and no tags. Only "fav" is expected in favoriteIds(), so
    // the match is case-sensitive and a missing tag list is accepted.
    const QList<Models::AdminClient> clients{
        client(QStringLiteral("fav"), QStringList{QStringLiteral("VIP"), QStringLiteral("избранное")}),
        client(QStringLiteral("capital"), QStringList{QStringLiteral("Избранное")}),
        client(QStringLiteral("untagged"), std::nullopt),
    };
    DiskCache::save(clients, QStringLiteral("clients"));
    DiskCache::save(QList<Models::AdminChatThread>{thread(QStringLiteral("ext:tg:1"))}, QStringLiteral("threads"));
    DiskCache::save(QList<Models::ClientCourse>{course(QStringLiteral("c1"))}, QStringLiteral("clientCourses"));
    // Marks the saved lists as belonging to u7, the same id as mac_userId above. It comes after
    // the saves because the mark belongs to a file, and a client list without its account's mark
    // is not restored.
    markCaches(QStringLiteral("u7"));

    Session session;
    // The lists are read only after this has reported success; the checks below would otherwise
    // depend on how far the restoring has got.
    ASSERT_TRUE(cachesRestored(session));
    EXPECT_EQ(session.token(), QStringLiteral("tk"));
    EXPECT_EQ(session.role(), QStringLiteral("Teacher"));
    // The role is stored as "Teacher" with a capital letter and still counts as staff.
    EXPECT_TRUE(session.isStaff());
    EXPECT_EQ(session.userId(), QStringLiteral("u7"));
    EXPECT_EQ(session.userName(), QStringLiteral(" Анна Петрова ")) << "as stored";
    EXPECT_EQ(session.avatarUrl(), QStringLiteral("https://x/a.png"));
    EXPECT_EQ(session.clients(), clients);
    EXPECT_EQ(session.favoriteIds(), QSet<QString>{QStringLiteral("fav")});
    ASSERT_EQ(session.threads().size(), 1);
    EXPECT_EQ(session.threads().first(), thread(QStringLiteral("ext:tg:1")));
    EXPECT_EQ(session.clientCourses(), QList<Models::ClientCourse>{course(QStringLiteral("c1"))});
}

TEST_F(SessionStore, TokenInUserDefaultsMovesIntoTheKeychain)
{
    // One start with a token in the user defaults and a second start after it. keychainBefore is
    // what the keychain holds at first, with std::nullopt for no item, and wantNextStart is the
    // token the second session must find.
    struct Case {
        const char *name;
        std::optional<QString> keychainBefore;
        bool keychainFails;
        std::optional<QString> wantNextStart;
    };
    const Case cases[] = {
        {"no keychain item", std::nullopt, false, QStringLiteral("legacy")},
        {"replaces another keychain token", QStringLiteral("older"), false, QStringLiteral("legacy")},
        {"empty keychain text", QString(""), false, QStringLiteral("legacy")},
        // Never left in the clear: without the keychain, sign in again next time.
        {"keychain refuses", std::nullopt, true, std::nullopt},
    };
    // The cases share one keychain and one settings store, so each pass first clears the items and
    // sets the failure switch, or a token moved by the previous case would be found again.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        keychain->items.clear();
        keychain->failWrites = c.keychainFails;
        if (c.keychainBefore)
            keychain->items.insert(QStringLiteral("mac_token"), *c.keychainBefore);
        QSettings().setValue(QStringLiteral("mac_token"), QStringLiteral("legacy"));

        {
            // The first session lives only in this block, so the second one below starts from what
            // is stored and not beside a running session.
            Session session;
            EXPECT_EQ(session.token(), QStringLiteral("legacy")) << "used in this run";
        }
        EXPECT_FALSE(hasDefault("mac_token")) << "removed from the user defaults";
        // Writing works again before the second start, so its result depends only on what the
        // first one left behind. In the refusing case the first start used "legacy", could not
        // store it and still removed it from the defaults, so the second has no token.
        keychain->failWrites = false;
        Session next;
        EXPECT_EQ(next.token(), c.wantNextStart);
    }
}

TEST_F(SessionStore, EmptyStoredTokenCountsAsSignedIn)
{
    keychain->items.insert(QStringLiteral("mac_token"), QString(""));
    Session session;
    // Must stop the test on failure: the next line reaches into the optional, which is undefined
    // when it holds nothing.
    ASSERT_TRUE(session.token());
    EXPECT_TRUE(session.token()->isEmpty());
    EXPECT_TRUE(session.isSignedIn());
}

TEST_F(SessionStore, SignInStoresTheIdentityThenRunsTheStartupLoading)
{
    StubServer stub;
    stub.makeCurrent();
    stub.on("POST", "/api/auth/login",
            StubReply::json(R"({"token":"tk-1","user":{"id":"u1","role":"admin","firstName":"Анна","lastName":"Петрова"}})"));
    Session session;
    // An error left over from earlier, so the test can see that a new sign-in removes it.
    session.setError(QStringLiteral("старая ошибка"));
    auto seen = std::make_shared<StartupObservation>();
    // The lambda is no coroutine itself. It only calls observeStartup, which takes copies of the
    // keychain and result pointers, so the task does not depend on the lambda's captures.
    session.setStartupLoader([&session, this, seen] { return observeStartup(&session, keychain, seen); });
    QList<bool> loadingSteps;
    // Notes the value after each change signal. The exact list {true, false} expected later means
    // that loading goes on once and off once, without a gap between the login request and the
    // startup loading.
    QObject::connect(&session, &Session::loadingChanged, [&] { loadingSteps << session.loading(); });
    bool errorClearedEarly = false;
    // Clearing the error counts only while there is no token yet. This tells an error removed at
    // the start of the sign-in from one removed after the server has accepted it.
    QObject::connect(&session, &Session::errorChanged, [&] {
        if (!session.error() && !session.token())
            errorClearedEarly = true;
    });

    // The returned task covers the startup loading as well: directly after it, without any further
    // waiting, the loader has run and loading is off.
    const auto out = await(session.login(QStringLiteral(" admin@x.ru "), QStringLiteral("pw")));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();

    EXPECT_EQ(session.token(), QStringLiteral("tk-1"));
    EXPECT_EQ(session.role(), QStringLiteral("admin"));
    EXPECT_EQ(session.userId(), QStringLiteral("u1"));
    // Joined from the reply's firstName and lastName with one space.
    EXPECT_EQ(session.userName(), QStringLiteral("Анна Петрова"));
    EXPECT_FALSE(session.error());
    EXPECT_TRUE(errorClearedEarly);
    EXPECT_FALSE(session.loading());
    EXPECT_EQ(loadingSteps, (QList<bool>{true, false}));

    EXPECT_EQ(storedToken(), QStringLiteral("tk-1"));
    EXPECT_FALSE(hasDefault("mac_token")) << "the token never goes to the user defaults";
    EXPECT_EQ(defaults().value("mac_role").toString(), QStringLiteral("admin"));
    EXPECT_EQ(defaults().value("mac_userId").toString(), QStringLiteral("u1"));
    EXPECT_EQ(defaults().value("mac_userName").toString(), QStringLiteral("Анна Петрова"));

    // Checked first and fatally, because the other fields of an observation that never ran are
    // only defaults and would produce misleading failures.
    ASSERT_TRUE(seen->ran);
    EXPECT_TRUE(seen->loadingWhileRunning);
    EXPECT_EQ(seen->tokenSeen, QStringLiteral("tk-1"));
    EXPECT_EQ(seen->roleSeen, QStringLiteral("admin"));
    EXPECT_EQ(seen->keychainSeen, QStringLiteral("tk-1")) << "stored before the loading";
    EXPECT_EQ(seen->roleDefaultSeen, QStringLiteral("admin"));
}

TEST_F(SessionStore, FailedSignInShowsTheErrorAndStoresNothing)
{
    struct Case {
        const char *name;
        QByteArray body;
        int status;
        QString want;
    };
    // In each case the text must reach the screen. The last but one shows that a sign-in message
    // is exempt from the rule for recorded failures: it contains 401, yet it is kept as the error
    // and not swallowed by a sign-out.
    const Case cases[] = {
        {"server message", R"({"message":"Неверный e-mail или пароль"})", 401, QStringLiteral("Неверный e-mail или пароль")},
        // A rejected sign-in without a message still says so, instead of a
        // silent sign-out that would leave the screen without any error.
        {"401 without message", "", 401, QStringLiteral("Ошибка входа (401)")},
        {"message naming 401", R"({"message":"Код 401: вход запрещён"})", 403, QStringLiteral("Код 401: вход запрещён")},
        {"no token", R"({"user":{}})", 200, QStringLiteral("Сервер не вернул токен")},
    };
    StubServer stub;
    stub.makeCurrent();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the same route, so the reply is set anew in each pass before the session
        // asks for it.
        stub.on("POST", "/api/auth/login", StubReply::json(c.body, c.status));
        Session session;
        bool loaderRan = false;
        // The outer lambda sets the flag at once and hands back an already finished task. The
        // inner coroutine captures nothing, so it is no problem that its lambda is a temporary.
        session.setStartupLoader([&loaderRan]() -> QCoro::Task<void> {
            loaderRan = true;
            return []() -> QCoro::Task<void> { co_return; }();
        });
        const auto out = await(session.login(QStringLiteral("a@b.c"), QStringLiteral("pw")));
        // A refused sign-in is not a failed task. The session turns the failure into its error
        // text, so ok() is true here and the outcome has to be read from error().
        ASSERT_TRUE(out.ok());
        EXPECT_EQ(session.error(), c.want);
        EXPECT_FALSE(session.loading());
        EXPECT_FALSE(session.token());
        EXPECT_FALSE(loaderRan);
        EXPECT_TRUE(keychain->items.isEmpty());
        EXPECT_FALSE(hasDefault("mac_role"));
        EXPECT_FALSE(hasDefault("mac_userId"));
    }
}

TEST_F(SessionStore, SignOutClearsIdentityAndLoadedDataAndKeepsTheRest)
{
    keychain->items.insert(QStringLiteral("mac_token"), QStringLiteral("tk"));
    {
        QSettings d;
        d.setValue(QStringLiteral("mac_role"), QStringLiteral("admin"));
        d.setValue(QStringLiteral("mac_userId"), QStringLiteral("u1"));
        d.setValue(QStringLiteral("mac_userName"), QStringLiteral("Анна"));
        d.setValue(QStringLiteral("mac_avatar"), QStringLiteral("https://x/a.png"));
    }
    const QList<Models::AdminClient> cached{client(QStringLiteral("fav"), QStringList{QStringLiteral("избранное")})};
    DiskCache::save(cached, QStringLiteral("clients"));
    DiskCache::save(QList<Models::AdminChatThread>{thread(QStringLiteral("t1"))}, QStringLiteral("threads"));
    markCaches(QStringLiteral("u1"));
    const QString clientsFile = DiskCache::dir() + QStringLiteral("/clients.json");
    // The file's bytes are taken before any session exists, to be compared after sign-out. The
    // same QFile is opened again for that, which is why it is closed here.
    QFile f(clientsFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray clientsBytes = f.readAll();
    f.close();

    Session session;
    ASSERT_TRUE(cachesRestored(session));
    ASSERT_TRUE(session.isSignedIn());
    Models::AdminPayment payment;
    payment.id = QStringLiteral("p1");
    // From here on the session is filled with values that differ from those of a first start, such
    // as days7 instead of thisMonth and "90d" instead of "7d". Only then can the checks below tell
    // a value that was kept from one that was reset.
    session.setPayments({payment});
    session.setStatsPayments({payment});
    session.setUnpaid({Models::AdminUnpaidItem{}});
    session.setClientDashboard(Models::ClientDashboard{});
    session.setError(QStringLiteral("Ошибка сервера (500)"));
    session.setPeriod(Session::Period::days7);
    session.setClientQuery(QStringLiteral("анна"));
    session.setSelectedThreadId(QStringLiteral("t1"));
    session.setPendingOpenThreadId(QStringLiteral("t2"));
    session.setShowHidden(true);
    session.setFunnelPeriod(QStringLiteral("90d"));
    session.setSeenPaymentIds({QStringLiteral("p1")});
    session.setDidSeed(true);
    session.setInboxTick(5);
    session.paymentsCacheRef().insert(QStringLiteral("2024-06-01|2024-06-07"), {{payment}, QDateTime::currentDateTimeUtc()});
    // The test keeps its own handle to the task it gives to the session. Both refer to the same
    // cancellation state, so the test can see the cancelling even after the session has dropped
    // its handle.
    const TaskHandle poll;
    session.setPollTask(poll);

    // Takes effect before it returns: the checks follow without running the event loop.
    session.logout();

    EXPECT_FALSE(session.token());
    EXPECT_TRUE(session.role().isEmpty());
    EXPECT_TRUE(session.userId().isEmpty());
    EXPECT_TRUE(session.userName().isEmpty());
    EXPECT_TRUE(session.payments().isEmpty());
    EXPECT_TRUE(session.clients().isEmpty());
    EXPECT_TRUE(session.unpaid().isEmpty());
    EXPECT_FALSE(session.clientDashboard());
    EXPECT_FALSE(session.error());
    EXPECT_TRUE(poll.cancelled()) << "the refresh loop is stopped";
    EXPECT_FALSE(session.pollTask());
    EXPECT_FALSE(session.inboxSSE().running());

    EXPECT_TRUE(keychain->items.isEmpty());
    EXPECT_FALSE(hasDefault("mac_token"));
    EXPECT_FALSE(hasDefault("mac_role"));
    EXPECT_FALSE(hasDefault("mac_userId"));
    EXPECT_FALSE(hasDefault("mac_userName"));
    // The avatar address is the one identity value that stays in the user defaults, matching
    // avatarUrl() below, while role, id and name are removed.
    EXPECT_TRUE(hasDefault("mac_avatar"));

    // What the account loaded into memory is not left for the next one.
    EXPECT_TRUE(session.threads().isEmpty());
    EXPECT_TRUE(session.favoriteIds().isEmpty());
    EXPECT_TRUE(session.statsPayments().isEmpty());
    EXPECT_TRUE(session.paymentsCache().isEmpty());

    // Its search text and open dialog go with it.
    EXPECT_TRUE(session.clientQuery().isEmpty());
    EXPECT_FALSE(session.selectedThreadId());
    EXPECT_FALSE(session.pendingOpenThreadId());

    // Kept: the view choices, which are no account's data.
    EXPECT_EQ(session.period(), Session::Period::days7);
    EXPECT_EQ(session.funnelPeriod(), QStringLiteral("90d"));
    EXPECT_TRUE(session.showHidden());
    EXPECT_EQ(session.avatarUrl(), QStringLiteral("https://x/a.png"));
    EXPECT_EQ(session.seenPaymentIds(), QSet<QString>{QStringLiteral("p1")});
    EXPECT_TRUE(session.didSeed());
    EXPECT_EQ(session.inboxTick(), 5);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), clientsBytes) << "the cache files stay";

    // The next start, signed out, holds none of them in memory (whoever signs
    // in may be someone else); the same account signed in again gets them.
    {
        // No id is stored now, so the lists still on disk and marked for u1 match no account and
        // are held back.
        Session next;
        ASSERT_TRUE(cachesRestored(next));
        EXPECT_FALSE(next.token());
        EXPECT_TRUE(next.clients().isEmpty());
        EXPECT_TRUE(next.threads().isEmpty());
    }
    // The same id as the mark on the files. This shows that the lists were only withheld and not
    // destroyed by the sign-out or by the signed-out start in between.
    signedInAtStart(QStringLiteral("u1"));
    Session again;
    ASSERT_TRUE(cachesRestored(again));
    EXPECT_EQ(again.clients(), cached);
    EXPECT_EQ(again.threads().size(), 1);
}

TEST_F(SessionStore, RecordedFailuresContaining401SignOut)
{
    // Each failure is passed in as a function because record() takes different exception types. A
    // case that signs out expects no error text, since the sign-out clears it.
    struct Case {
        const char *name;
        std::function<void(Session &)> fail;
        bool signsOut;
        std::optional<QString> error;
    };
    // The rule looks at the message text and not at a status code: "14012" contains the digits 401
    // in its middle, so that failure signs out too. Exceptions that do not come from the service
    // follow the same path and are shown with their own text.
    const Case cases[] = {
        {"status 401", [](Session &s) { s.record(Api::ApiError(QStringLiteral("Ошибка сервера (401)"))); }, true,
         std::nullopt},
        {"status 500", [](Session &s) { s.record(Api::ApiError(QStringLiteral("Ошибка сервера (500)"))); }, false,
         QStringLiteral("Ошибка сервера (500)")},
        {"401 inside an order number",
         [](Session &s) { s.record(Api::ApiError(QStringLiteral("Заказ 14012 не найден"))); }, true,
         std::nullopt},
        {"foreign exception", [](Session &s) { s.record(std::runtime_error("disk full")); }, false,
         QStringLiteral("disk full")},
        {"transport failure",
         [](Session &s) { s.record(Lumera::TransportError(QStringLiteral("Connection refused"), 1)); }, false,
         QStringLiteral("Connection refused")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the token and the role back for each pass, since a case that signs out removes
        // both. This must precede the session, which reads them when it is created.
        keychain->items.insert(QStringLiteral("mac_token"), QStringLiteral("tk"));
        QSettings().setValue(QStringLiteral("mac_role"), QStringLiteral("admin"));
        Session session;
        ASSERT_TRUE(session.isSignedIn());
        c.fail(session);
        EXPECT_EQ(session.isSignedIn(), !c.signsOut);
        EXPECT_EQ(session.error(), c.error);
        EXPECT_EQ(keychain->items.isEmpty(), c.signsOut);
    }
}

TEST_F(SessionStore, ARejectedTokenEndsTheStudentSessionAndLeavesNoText)
{
    // The service forgot every token: each call answers 401.
    StubServer stub;
    stub.makeCurrent();
    // Answers whatever route is asked for, so the test need not know which requests the loading
    // makes.
    stub.fallback([](const Httpd::Request &) { return StubReply::json(R"({"message":"unauthorized"})", 401); });
    // The rejection is met in two ways: by loading the dashboard in a running session, and by the
    // startup loading that follows a launch with a stored token.
    for (const bool relaunch : {false, true}) {
        SCOPED_TRACE(relaunch ? "after a relaunch" : "signed in");
        keychain->items.insert(QStringLiteral("mac_token"), QStringLiteral("student-token"));
        QSettings().setValue(QStringLiteral("mac_role"), QStringLiteral("student"));
        QSettings().setValue(QStringLiteral("mac_userId"), QStringLiteral("u1"));
        Session session;
        ASSERT_TRUE(session.isSignedIn());
        ASSERT_FALSE(session.isStaff());
        if (relaunch)
            ASSERT_TRUE(await(session.startupLoading()).ok());
        else
            ASSERT_TRUE(await(session.loadClientDashboard()).ok());
        // The awaited task may end before the sign-out has happened, so the event loop is run
        // until the session is signed out or the wait gives up.
        EXPECT_TRUE(spinUntil([&] { return !session.isSignedIn(); }));
        EXPECT_EQ(session.error(), std::nullopt);
        EXPECT_FALSE(storedToken().has_value());
        EXPECT_FALSE(QSettings().contains(QStringLiteral("mac_role")));
    }
}

TEST_F(SessionStore, A401ToAnotherTokenOrTheStaffWindowsReadsLeavesTheSessionAlone)
{
    StubServer stub;
    stub.makeCurrent();
    stub.fallback([](const Httpd::Request &) { return StubReply::json("{}", 401); });
    // tokenSent is the token put on the request, which need not be the one the session holds, "tk"
    // in both cases.
    struct Case {
        const char *name;
        QString role;
        QString tokenSent;
    };
    // Each case changes one condition. The student's session ignores the 401 because it answers
    // "old" and not its own "tk"; the staff session ignores one that does answer its own token,
    // because of the role.
    const Case cases[] = {
        {"student, a call with another token", QStringLiteral("student"), QStringLiteral("old")},
        {"staff, a read that drops its failures", QStringLiteral("admin"), QStringLiteral("tk")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        keychain->items.insert(QStringLiteral("mac_token"), QStringLiteral("tk"));
        QSettings().setValue(QStringLiteral("mac_role"), c.role);
        Session session;
        // Sent past the session, which therefore records no failure of its own. The task succeeds
        // despite the 401, as the status is part of the answer.
        const auto out = await(Api::send(Api::request(QStringLiteral("/api/x"), c.tokenSent)));
        ASSERT_TRUE(out.ok());
        // A sign-out that must not happen cannot be waited for, so everything pending is allowed
        // to finish before the session is checked.
        waitUntilIdle();
        EXPECT_TRUE(session.isSignedIn());
        EXPECT_EQ(session.error(), std::nullopt);
    }
}

// The service forgot every token (a restart; a revoked one): each call of
// the staff window answers 401. The loaders whose failures go to the banner
// sign the user out (sign-in's full load, the client reload, the favourite
// switch, the funnel, the dialogs, hiding and unhiding one); those that
// drop their failures leave the session signed in (the payments, the unpaid
// reload, the figures, the lesson comments, the messenger check, the
// favourites, the refresh tick).
TEST_F(SessionStore, AStaffSessionEndsOnA401WhereItsLoaderRecordsTheFailure)
{
    StubServer stub;
    stub.makeCurrent();
    stub.fallback([](const Httpd::Request &) { return StubReply::json(R"({"message":"Unauthorized"})", 401); });
    // run starts one loader of the given session and returns its task; signsOut tells whether a
    // 401 met by that loader ends the session.
    struct Case {
        const char *name;
        std::function<QCoro::Task<void>(Session &)> run;
        bool signsOut;
    };
    const Case cases[] = {
        {"the full load", [](Session &s) { return s.load(); }, true},
        {"the client reload", [](Session &s) { return s.reloadClients(); }, true},
        {"the favourite switch", [](Session &s) { return s.toggleFavorite(QStringLiteral("c1")); }, true},
        {"the funnel", [](Session &s) { return s.loadFunnel(); }, true},
        {"the dialogs", [](Session &s) { return s.loadThreads(); }, true},
        {"hiding a dialog", [](Session &s) { return s.hideThread(QStringLiteral("ext:wa:7999")); }, true},
        {"unhiding a dialog", [](Session &s) { return s.unhideThread(QStringLiteral("ext:wa:7999")); }, true},
        {"the payments", [](Session &s) { return s.reloadPayments(true); }, false},
        {"the unpaid reload", [](Session &s) { return s.reloadUnpaid(); }, false},
        {"the sales figures", [](Session &s) { return s.loadStats(); }, false},
        {"the bonus figures", [](Session &s) { return s.loadBonusStats(); }, false},
        {"the lesson comments", [](Session &s) { return s.loadECComments(); }, false},
        {"the messenger check", [](Session &s) { return s.checkMessengers(); }, false},
        {"the favourites", [](Session &s) { return s.refreshFavorites(); }, false},
        {"a refresh tick", [](Session &s) { return s.refreshLight(30); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        keychain->items.insert(QStringLiteral("mac_token"), QStringLiteral("tk"));
        QSettings().setValue(QStringLiteral("mac_role"), QStringLiteral("admin"));
        QSettings().setValue(QStringLiteral("mac_userId"), QStringLiteral("u1"));
        Session session;
        ASSERT_TRUE(session.isSignedIn());
        ASSERT_TRUE(session.isStaff());
        // True for both kinds of loader: none of them lets the 401 escape through its task,
        // whether it records the failure or drops it.
        ASSERT_TRUE(await(c.run(session)).ok());
        waitUntilIdle();
        EXPECT_EQ(session.isSignedIn(), !c.signsOut);
        if (c.signsOut) {
            EXPECT_EQ(session.error(), std::nullopt) << "the sign-in screen shows no text";
        }
        // Ends the sessions that stayed signed in, so no case hands its identity to the next. For
        // those already signed out it is a repeated call.
        session.logout();
    }
}

TEST_F(SessionStore, RestoredListsAreShownOnlyToTheAccountThatWroteThem)
{
    // Does what a load does to the lists: sets them, then schedules them for the cache. The flush
    // writes them out now, so the files are there before the session signs out or is destroyed.
    const auto writeLists = [](Session &session, const QString &clientId, const QString &threadId) {
        session.setClients({client(clientId, std::nullopt)});
        session.setThreads({thread(threadId)});
        session.cacheWriter().schedule(QStringLiteral("clients"), session.clients());
        session.cacheWriter().schedule(QStringLiteral("threads"), session.threads());
        session.cacheWriter().flush();
    };
    // The admin's lists are written, she signs out and quits.
    signedInAtStart(QStringLiteral("admin-1"));
    {
        Session admin;
        ASSERT_TRUE(cachesRestored(admin));
        // Written while the admin is still signed in, because the files are marked for the account
        // that wrote them. After logout() there would be no id to mark them with.
        writeLists(admin, QStringLiteral("admin-client"), QStringLiteral("admin-thread"));
        admin.logout();
    }
    // A teacher signs in on the next start: nothing of the admin's shows,
    // and her own loads write the caches anew.
    signedInAtStart(QStringLiteral("teacher-1"));
    {
        Session teacher;
        ASSERT_TRUE(cachesRestored(teacher));
        EXPECT_TRUE(teacher.clients().isEmpty());
        EXPECT_TRUE(teacher.threads().isEmpty());
        // The admin's cached thread has 2 unread messages, so a 0 shows that it does not reach the
        // counter either.
        EXPECT_EQ(teacher.chatsUnreadCount(), 0);
        writeLists(teacher, QStringLiteral("teacher-client"), QStringLiteral("teacher-thread"));
    }
    {
        Session teacherAgain;
        ASSERT_TRUE(cachesRestored(teacherAgain));
        // Stops the test when the list is empty, since first() on an empty list is not allowed.
        ASSERT_EQ(teacherAgain.clients().size(), 1);
        EXPECT_EQ(teacherAgain.clients().first().id, QStringLiteral("teacher-client"));
        ASSERT_EQ(teacherAgain.threads().size(), 1);
        EXPECT_EQ(teacherAgain.threads().first().id, QStringLiteral("teacher-thread"));
    }
    // The same lists are not the admin's, and a list nobody marked (a quit
    // between the list and its mark) is nobody's.
    signedInAtStart(QStringLiteral("admin-1"));
    {
        // The teacher's write replaced the admin's files, so the admin has no lists of her own
        // left and must not get the teacher's.
        Session admin;
        ASSERT_TRUE(cachesRestored(admin));
        EXPECT_TRUE(admin.clients().isEmpty());
        EXPECT_TRUE(admin.threads().isEmpty());
    }
    // Takes the mark off the client list only. The threads keep theirs, so the teacher gets 1
    // thread and no clients: each file is judged by its own mark.
    DiskCache::setOwner(DiskCache::pathFor(QStringLiteral("clients")), QString());
    signedInAtStart(QStringLiteral("teacher-1"));
    {
        Session teacher;
        ASSERT_TRUE(cachesRestored(teacher));
        EXPECT_TRUE(teacher.clients().isEmpty());
        EXPECT_EQ(teacher.threads().size(), 1);
    }
    // The files keep their names and form: a JSON array each.
    EXPECT_TRUE(DiskCache::readFile(DiskCache::pathFor(QStringLiteral("threads"))).has_value());
}
