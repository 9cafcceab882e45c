// The learning store against the stub server and the real disk cache: the
// cached list first, the cache's all-or-nothing read, a failed refresh over a
// list, an empty answer, and the cache going away at sign-out.
#include "Await.h"
#include "TestSession.h"

#include "learning/LearningStore.h"
#include "shell/DiskCache.h"

#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Learning;

namespace {
const QByteArray kPath = "/api/enrollments/students-filtered";
const QByteArray kTwo = R"({"items":[
  {"userId":"u1","firstName":"Анна","lastName":"Ким","email":"anna@x.ru","hasStartedLearning":true,
   "enrollments":[{"courseTitle":"Акварель","startedAt":"2024-03-01T10:00:00Z"}]},
  {"userId":"u2","email":"boris@x.ru","coursesCount":2}]})";

QString cacheFile()
{
    return DiskCache::dir() + QStringLiteral("/learningStudents.json");
}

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
} // namespace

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
    EXPECT_EQ(DiskCache::load<Models::LearningStudent>(LearningStore::kCacheKey), list);
    EXPECT_EQ(QFile::permissions(cacheFile()) & 0x0077, 0); // owner only
    EXPECT_EQ(QFile::permissions(cacheFile()),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

    QFile f(cacheFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(R"([{"id":"a","name":"A","coursesCount":1,"started":false,"courses":[]},{"id":7}])");
    f.close();
    EXPECT_FALSE(DiskCache::load<Models::LearningStudent>(LearningStore::kCacheKey));
}

TEST_F(LearningStoreTest, CachedListFirstThenTheServersAndTheCacheReplaced)
{
    TestSession ts; // before the cache: it names the application's data folder
    DiskCache::save(QList<Models::LearningStudent>{cached("old")}, LearningStore::kCacheKey);
    ts.stub().on("GET", kPath, StubReply::json(kTwo));
    LearningStore store(ts.session());
    bool spinnerWhileCached = true;
    QObject::connect(&store, &LearningStore::changed, [&] {
        if (!store.students().isEmpty() && store.students().first().id == QStringLiteral("old"))
            spinnerWhileCached = store.loading();
    });
    ASSERT_TRUE(await(store.load()).finished);
    EXPECT_FALSE(spinnerWhileCached);
    ASSERT_EQ(store.students().size(), 2);
    EXPECT_EQ(store.students().at(1).name, QStringLiteral("boris@x.ru"));
    EXPECT_EQ(DiskCache::load<Models::LearningStudent>(LearningStore::kCacheKey), store.students());

    // A failed refresh over a list keeps it; the message shows only without a list.
    ts.stub().on("GET", kPath, StubReply::json("{}", 502));
    ASSERT_TRUE(await(store.load()).finished);
    EXPECT_EQ(store.students().size(), 2);
    EXPECT_EQ(store.errorText(), QStringLiteral("Не удалось загрузить: Ошибка сервера (502)"));
    EXPECT_FALSE(store.loading());

    // An empty answer empties the list and the cache.
    ts.stub().on("GET", kPath, StubReply::json(R"({"items":[]})"));
    ASSERT_TRUE(await(store.load()).finished);
    EXPECT_TRUE(store.students().isEmpty());
    EXPECT_EQ(DiskCache::load<Models::LearningStudent>(LearningStore::kCacheKey), QList<Models::LearningStudent>());
}

TEST_F(LearningStoreTest, SignOutRemovesTheCacheAndTheList)
{
    TestSession ts;
    ts.stub().on("GET", kPath, StubReply::json(kTwo));
    {
        LearningStore store(ts.session());
        ASSERT_TRUE(await(store.load()).finished);
        ASSERT_TRUE(QFile::exists(cacheFile()));
        ts.session().logout();
        EXPECT_FALSE(QFile::exists(cacheFile()));
        EXPECT_TRUE(store.students().isEmpty());
    }
    // The section view is gone (the window closed) but the cache still goes at sign-out.
    ts.session().setToken(QStringLiteral("tok2"));
    DiskCache::save(QList<Models::LearningStudent>{cached("x")}, LearningStore::kCacheKey);
    ts.session().logout();
    EXPECT_FALSE(QFile::exists(cacheFile()));
}

TEST_F(LearningStoreTest, AnswerForASignedOutAccountIsDropped)
{
    TestSession ts;
    ts.stub().on("GET", kPath, StubReply::json(kTwo));
    LearningStore store(ts.session());
    auto task = store.load();
    ts.session().logout();
    ASSERT_TRUE(await(std::move(task)).finished);
    EXPECT_TRUE(store.students().isEmpty());
    EXPECT_FALSE(QFile::exists(cacheFile()));
}

TEST_F(LearningStoreTest, FailureWithoutAListShowsTheMessage)
{
    TestSession ts;
    ts.stub().on("GET", kPath, StubReply::json("not json", 200));
    LearningStore store(ts.session());
    ASSERT_TRUE(await(store.load()).finished);
    EXPECT_TRUE(store.students().isEmpty());
    ASSERT_TRUE(store.errorText());
    EXPECT_TRUE(store.errorText()->startsWith(QStringLiteral("Не удалось загрузить: ")));
    EXPECT_FALSE(store.loading());
}
