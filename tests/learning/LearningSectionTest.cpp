// The learning store against the stub server and the real disk cache: the
// cached list first, the cache's all-or-nothing read, the read on a worker
// and what a late cache may not overwrite, a failed refresh over a list, an
// empty answer, and the cache going away at sign-out.
#include "Await.h"
#include "HeldCacheRead.h"
#include "TestSession.h"

#include "learning/LearningStore.h"
#include "shell/DiskCache.h"

#include <QFile>
#include <QPointer>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Learning;

namespace {
const QByteArray kPath = "/api/enrollments/students-filtered";
// The two students come in different shapes: u1 has names and an enrollment with a start date,
// while u2 has neither a name nor enrollments and gives its course count directly.
const QByteArray kTwo = R"({"items":[
  {"userId":"u1","firstName":"Анна","lastName":"Ким","email":"anna@x.ru","hasStartedLearning":true,
   "enrollments":[{"courseTitle":"Акварель","startedAt":"2024-03-01T10:00:00Z"}]},
  {"userId":"u2","email":"boris@x.ru","coursesCount":2}]})";

// The folder is asked for at each call and not kept in a constant, because it depends on the
// application's data folder, which a TestSession names.
QString cacheFile()
{
    return DiskCache::dir() + QStringLiteral("/learningStudents.json");
}

// Sets text, a string list, a number and a date with seconds, so that comparing whole students
// after a round trip notices a loss in any of these kinds. The phone and the last start date stay
// unset.
Models::LearningStudent cached(const QString &id)
{
    Models::LearningStudent s;
    s.id = id;
    s.name = QStringLiteral("Из кэша ") + id;
    s.email = QStringLiteral("c@x.ru");
    s.courses = {QStringLiteral("Курс")};
    s.coursesCount = 1;
    s.firstStartedAt = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    return s;
}

QStringList idsOf(const QList<Models::LearningStudent> &students)
{
    QStringList ids;
    for (const auto &s : students)
        ids << s.id;
    return ids;
}

// The log lines written while it lives.
class LogLines {
public:
    // A Qt message handler is a plain function without an object, so the lines reach this instance
    // through a static pointer. That allows one LogLines at a time: a second one would take over
    // the pointer and clear it on its way out.
    LogLines() { s_lines = &m_lines; m_previous = qInstallMessageHandler(&LogLines::handle); }
    // The earlier handler goes back in before the pointer is cleared, so later messages take their
    // usual route again.
    ~LogLines() { qInstallMessageHandler(m_previous); s_lines = nullptr; }
    // Counts messages that contain the text, not occurrences: a message that has it twice counts
    // once.
    int containing(const QString &text) const { return int(m_lines.filter(text).size()); }

private:
    // Messages are collected and not passed on to the earlier handler, so they do not appear in
    // the test output while an instance lives.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (s_lines)
            s_lines->append(message);
    }
    static inline QStringList *s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};
} // namespace

// The tests use one cache key, so a list left behind by one of them could turn up as the cached
// list of the next.
class LearningStoreTest : public ::testing::Test {
protected:
    void SetUp() override { DiskCache::remove(LearningStore::kCacheKey); }
    void TearDown() override { DiskCache::remove(LearningStore::kCacheKey); }
};

TEST_F(LearningStoreTest, CacheRoundTripAndOneBadElement)
{
    TestSession ts;
    const QList<Models::LearningStudent> list{cached("a"), cached("b")};
    DiskCache::save(list, LearningStore::kCacheKey);
    // The load gives an optional, and an empty one equals no list, so this also fails when nothing
    // could be read.
    EXPECT_EQ(DiskCache::load<Models::LearningStudent>(LearningStore::kCacheKey), list);
    // In Qt's permission flags the two low hex digits are the group's and the others' bits, so the
    // mask 0x0077 must find none set.
    EXPECT_EQ(QFile::permissions(cacheFile()) & 0x0077, 0); // owner only
    // On Unix, Qt reports the owner's rights and those of the current user as separate flags. A
    // file with mode 0600 that belongs to this user therefore shows both pairs.
    EXPECT_EQ(QFile::permissions(cacheFile()),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

    QFile f(cacheFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The first element is complete; the second has a number for its id and lacks the other
    // fields.
    f.write(R"([{"id":"a","name":"A","coursesCount":1,"started":false,"courses":[]},{"id":7}])");
    f.close();
    // One bad element makes the whole load come back empty-handed: the good student "a" is not
    // returned on its own.
    EXPECT_FALSE(DiskCache::load<Models::LearningStudent>(LearningStore::kCacheKey));
}

TEST_F(LearningStoreTest, CachedListFirstThenTheServersAndTheCacheReplaced)
{
    TestSession ts; // before the cache: it names the application's data folder
    DiskCache::save(QList<Models::LearningStudent>{cached("old")}, LearningStore::kCacheKey);
    // The answer waits until the cache has landed.
    QPointer<Httpd::Responder> pending;
    ts.stub().onRaw("GET", kPath, [&](const Httpd::Request &, Httpd::Responder *r) { pending = r; });
    LearningStore store(ts.session());
    // Starts as true so that the check below also proves that a change was signalled while the
    // cached list was showing; without such a signal it would stay true and fail.
    bool spinnerWhileCached = true;
    QObject::connect(&store, &LearningStore::changed, [&] {
        if (!store.students().isEmpty() && store.students().first().id == QStringLiteral("old"))
            spinnerWhileCached = store.loading();
    });
    // One call starts both the cache read and the request. The task is kept unawaited so that the
    // test can look at the store between the two.
    auto first = store.load();
    // Both conditions are needed: the cached list must have landed to be checked, and the request
    // must have arrived, or there would be no responder to answer through.
    ASSERT_TRUE(spinUntil([&] { return !store.readingCache() && pending; }));
    EXPECT_EQ(idsOf(store.students()), QStringList{"old"});
    pending->send(200, kTwo);
    ASSERT_TRUE(await(std::move(first)).finished);
    EXPECT_FALSE(spinnerWhileCached);
    ASSERT_EQ(store.students().size(), 2);
    // The answer gives u2 no name, so the e-mail stands in for it.
    EXPECT_EQ(store.students().at(1).name, QStringLiteral("boris@x.ru"));
    EXPECT_EQ(DiskCache::load<Models::LearningStudent>(LearningStore::kCacheKey), store.students());

    // A failed refresh over a list keeps it; the message shows only without a list.
    ts.stub().on("GET", kPath, StubReply::json("{}", 502));
    // The stub now answers 502. The two students stay and the error text is set beside them, so a
    // caller cannot take an error text to mean that the list is empty.
    ASSERT_TRUE(await(store.load()).finished);
    EXPECT_EQ(store.students().size(), 2);
    EXPECT_EQ(store.errorText(), QStringLiteral("Не удалось загрузить: Ошибка сервера (502)"));
    EXPECT_FALSE(store.loading());

    // An empty answer empties the list and the cache.
    ts.stub().on("GET", kPath, StubReply::json(R"({"items":[]})"));
    ASSERT_TRUE(await(store.load()).finished);
    EXPECT_TRUE(store.students().isEmpty());
    // An empty list is expected, not an absent one: the file is rewritten with no students, which
    // is different from being removed or unreadable.
    EXPECT_EQ(DiskCache::load<Models::LearningStudent>(LearningStore::kCacheKey), QList<Models::LearningStudent>());
}

// The cache file is no account's: it outlives sign-out, with or without a
// section view alive; the list shown goes.
TEST_F(LearningStoreTest, SignOutEmptiesTheListAndKeepsTheCache)
{
    TestSession ts;
    ts.stub().on("GET", kPath, StubReply::json(kTwo));
    // Gives empty bytes both for a missing file and for an empty one, so the first result is
    // checked for content before anything is compared with it.
    const auto cacheBytes = [&] {
        QFile f(cacheFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    {
        // The inner scope ends the store's life, so the first sign-out happens with a store alive
        // and the second one below without any.
        LearningStore store(ts.session());
        ASSERT_TRUE(await(store.load()).finished);
        const QByteArray written = cacheBytes();
        ASSERT_FALSE(written.isEmpty());
        ts.session().logout();
        // Comparing the raw bytes proves that sign-out neither removed nor rewrote the file,
        // although the list in memory is gone.
        EXPECT_EQ(cacheBytes(), written);
        EXPECT_TRUE(store.students().isEmpty());
    }
    // A new token is needed, because the second sign-out must have an account to sign out.
    ts.session().setToken(QStringLiteral("tok2"));
    DiskCache::save(QList<Models::LearningStudent>{cached("x")}, LearningStore::kCacheKey);
    const QByteArray saved = cacheBytes();
    ts.session().logout();
    EXPECT_EQ(cacheBytes(), saved);
    // A missing or unreadable cache becomes an empty list through value_or, so it shows as a
    // failed size check and not as an access to an empty optional.
    EXPECT_EQ(DiskCache::load<Models::LearningStudent>(LearningStore::kCacheKey).value_or(QList<Models::LearningStudent>()).size(), 1);
}

TEST_F(LearningStoreTest, AnswerForASignedOutAccountIsDropped)
{
    TestSession ts;
    ts.stub().on("GET", kPath, StubReply::json(kTwo));
    LearningStore store(ts.session());
    auto task = store.load();
    // Sign-out follows the start at once, with no waiting in between, so the answer is handled
    // when the account that asked has gone. The task must still finish; a load that hung here
    // would fail the next line.
    ts.session().logout();
    ASSERT_TRUE(await(std::move(task)).finished);
    EXPECT_TRUE(store.students().isEmpty());
    // The dropped answer must not reach the disk either, or a later load would bring it back as
    // the cached list.
    EXPECT_FALSE(QFile::exists(cacheFile()));
}

TEST_F(LearningStoreTest, FailureWithoutAListShowsTheMessage)
{
    TestSession ts;
    // The status is 200 but the body is not JSON, so this failure comes from reading the answer
    // and not from the status code.
    ts.stub().on("GET", kPath, StubReply::json("not json", 200));
    LearningStore store(ts.session());
    ASSERT_TRUE(await(store.load()).finished);
    EXPECT_TRUE(store.students().isEmpty());
    ASSERT_TRUE(store.errorText());
    // Checks the fixed beginning alone and leaves the reason after it open.
    EXPECT_TRUE(store.errorText()->startsWith(QStringLiteral("Не удалось загрузить: ")));
    EXPECT_FALSE(store.loading());
    // With neither a list nor a cache to fall back on, the failure takes over the whole page.
    EXPECT_EQ(store.page(), LearningStore::Page::failed);
}

TEST_F(LearningStoreTest, TheCacheIsReadOnAWorkerAndALateOneNeverOverwritesWhatCameSince)
{
    // The read is held on its worker; what happens before it lands decides
    // whether its list is shown.
    enum class Before { nothing, answer, failedAnswer, signOut, otherAccount };
    // Each case names what happens while the read is held and which ids the store must show once
    // the read has landed.
    struct Case {
        const char *name;
        Before before;
        QStringList shownWhenLanded;
    };
    const QList<Case> cases = {
        {"the cache lands first", Before::nothing, {"old"}},
        {"the answer came first", Before::answer, {"u1", "u2"}},
        {"a failed answer keeps what the cache brings", Before::failedAnswer, {"old"}},
        {"signed out meanwhile", Before::signOut, {}},
        {"another account signed in meanwhile", Before::otherAccount, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestSession ts;
        DiskCache::save(QList<Models::LearningStudent>{cached("old")}, LearningStore::kCacheKey);
        // Must stand before the load, which would otherwise start with the ordinary reader. Being
        // declared before the store, it also outlives it and puts the ordinary reader back
        // afterwards.
        HeldCacheRead held;
        QPointer<Httpd::Responder> pending;
        ts.stub().onRaw("GET", kPath, [&](const Httpd::Request &, Httpd::Responder *r) { pending = r; });
        LearningStore store(ts.session());
        auto task = store.load();
        // Nothing read on the UI thread: the section shows its spinner meanwhile.
        EXPECT_TRUE(store.students().isEmpty());
        EXPECT_TRUE(store.loading());
        EXPECT_TRUE(store.readingCache());
        // The cases below answer through this responder, so the request must have arrived before
        // one of them is chosen.
        ASSERT_TRUE(spinUntil([&] { return !pending.isNull(); }));

        switch (c.before) {
        case Before::nothing:
            break;
        case Before::answer:
            // The task finishes while the cache read is still held, which shows that a load does
            // not wait for its cache. The late "old" must then leave u1 and u2 in place.
            pending->send(200, kTwo);
            ASSERT_TRUE(await(std::move(task)).finished);
            break;
        case Before::failedAnswer:
            // A failed answer brings no list, so nothing newer stands in the way and the late
            // cache may still fill the section.
            pending->send(502, "{}");
            ASSERT_TRUE(await(std::move(task)).finished);
            break;
        case Before::signOut:
            ts.session().logout();
            break;
        case Before::otherAccount:
            ts.session().logout();
            // The held reader opens the file after its release, so it will find "other" here, not
            // "old". Even this is not shown, because the read was started before the account
            // changed.
            DiskCache::save(QList<Models::LearningStudent>{cached("other")}, LearningStore::kCacheKey);
            ts.session().setToken(QStringLiteral("tok2"));
            break;
        }
        held.release();
        // The end of the read is awaited even where its list is dropped; checking sooner would
        // pass simply because nothing had landed yet.
        ASSERT_TRUE(spinUntil([&] { return !store.readingCache(); }));
        EXPECT_EQ(idsOf(store.students()), c.shownWhenLanded);
        if (c.before == Before::nothing) {
            EXPECT_FALSE(store.loading()); // the cached list shows, no spinner
            pending->send(200, kTwo);
            ASSERT_TRUE(await(std::move(task)).finished);
            // The order here is the usual one, cache first and answer second, and the answer
            // replaces "old" completely instead of being merged with it.
            EXPECT_EQ(idsOf(store.students()), (QStringList{"u1", "u2"}));
        }
        if (c.before == Before::failedAnswer) {
            // The list that the cache brought does not clear the error of the refresh that failed
            // before it.
            EXPECT_EQ(store.errorText(), QStringLiteral("Не удалось загрузить: Ошибка сервера (502)"));
        }
        // The two sign-out cases leave their request open. It is answered here while the session
        // and the store still exist, and the pointer is tested first because the responder may be
        // gone by now.
        if (pending && !pending->answered())
            pending->send(200, kTwo);
        QCoreApplication::processEvents();
    }
}

TEST_F(LearningStoreTest, AnUnreadableCacheIsLeftAloneWithOneLogLine)
{
    TestSession ts;
    // The server fails as well, so no fresh list can replace the broken file and hide what the
    // store does with it.
    ts.stub().on("GET", kPath, StubReply::json("{}", 502));
    const QByteArray broken = R"([{"id":"a","name":"A","coursesCount":1,"started":false,"courses":[]},{"id":7}])";
    DiskCache::save(QList<Models::LearningStudent>{}, LearningStore::kCacheKey); // makes the folder
    {
        QFile f(cacheFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(broken);
    }
    // Installed before the load, because the line about the unreadable file is written during the
    // read.
    LogLines log;
    LearningStore store(ts.session());
    auto task = store.load();
    ASSERT_TRUE(spinUntil([&] { return !store.readingCache(); }));
    ASSERT_TRUE(await(std::move(task)).finished);
    EXPECT_TRUE(store.students().isEmpty());
    // Exactly one message: none would leave the skipped cache without a trace, and more would mean
    // that one failed read is reported repeatedly.
    EXPECT_EQ(log.containing(QStringLiteral("does not read; left as it is")), 1);
    QFile f(cacheFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file keeps its bytes after both the read and the refresh have failed, so a bad cache is
    // neither deleted nor overwritten with an empty list.
    EXPECT_EQ(f.readAll(), broken);
}
