// The courses store against the stub server: the first load, a failed first
// load, a failed refresh over a shown list, and no token.
#include "Await.h"
#include "TestSession.h"

#include "courses/CoursesStore.h"

#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Courses;

namespace {
// Both Cyrillic titles in the reply below are matched by the query test, so changing either title
// or the student counts changes several expectations.
const QByteArray kPath = "/api/courses";
// c1 leaves out the theme, c2 the lessons and the sales, and still both must come out as rows. c2
// comes second here but has 9 students against 3, so finding it first proves the store sorted the
// rows rather than keeping the reply's order.
const QByteArray kTwo = R"({"items":[
  {"id":"c1","title":"Акварель","status":"published","studentsCount":3,"lessonsCount":8,"salesSum":1500},
  {"id":"c2","title":"Вязание","theme":"Дом","status":"draft","studentsCount":9,"archivedAt":"2024-01-01"}]})";
} // namespace

TEST(CoursesStoreTest, LoadsAndKeepsTheListOnAFailedRefresh)
{
    TestSession ts;
    CoursesStore store(ts.session());
    // Loading is already true before any load starts, so a page opened a moment earlier shows the
    // spinner and not an empty list.
    EXPECT_TRUE(store.loading());
    EXPECT_EQ(store.page(), CoursesStore::Page::spinner);
    ts.stub().on("GET", kPath, StubReply::json(kTwo));
    ASSERT_TRUE(await(store.load()).finished);
    EXPECT_FALSE(store.loading());
    EXPECT_FALSE(store.errorText());
    ASSERT_EQ(store.rows().size(), 2);
    EXPECT_EQ(store.rows().first().id, QStringLiteral("c2")); // most students first

    // Registering the same method and path again replaces the earlier reply, so the second load
    // meets a 500.
    ts.stub().on("GET", kPath, StubReply::json("{}", 500));
    ASSERT_TRUE(await(store.load()).finished);
    EXPECT_EQ(store.courses().size(), 2);
    EXPECT_EQ(store.errorText(), QStringLiteral("Не удалось загрузить: Ошибка сервера (500)"));
    EXPECT_FALSE(store.loading());
    EXPECT_EQ(store.page(), CoursesStore::Page::list); // the list stays over the failure
}

TEST(CoursesStoreTest, FailedFirstLoadThenRetry)
{
    TestSession ts;
    CoursesStore store(ts.session());
    ts.stub().on("GET", kPath, StubReply::json("{}", 503));
    ASSERT_TRUE(await(store.load()).finished);
    EXPECT_TRUE(store.courses().isEmpty());
    ASSERT_TRUE(store.errorText());
    // Just the prefix is checked, since the rest depends on the status code.
    EXPECT_TRUE(store.errorText()->startsWith(QStringLiteral("Не удалось загрузить: ")));
    EXPECT_EQ(store.page(), CoursesStore::Page::failed);
    ts.stub().on("GET", kPath, StubReply::json(kTwo));
    ASSERT_TRUE(await(store.load()).finished);
    EXPECT_FALSE(store.errorText());
    EXPECT_EQ(store.courses().size(), 2);
    EXPECT_EQ(store.page(), CoursesStore::Page::list);
}

TEST(CoursesStoreTest, WithoutATokenNothingHappens)
{
    TestSession ts;
    // The future still finishes without a token. As no request goes out, no answer ends the
    // loading state.
    ts.session().setToken(std::nullopt);
    CoursesStore store(ts.session());
    ASSERT_TRUE(await(store.load()).finished);
    EXPECT_TRUE(store.loading());
    EXPECT_EQ(ts.calls(kPath), 0);
}

TEST(CoursesStoreTest, QueryAndSortSurviveALoad)
{
    TestSession ts;
    CoursesStore store(ts.session());
    // Both are set before any data exists. Afterwards "акв" matches "Акварель" alone, ignoring
    // case, so one of the two rows is left whichever way the column sorts.
    store.setQuery(QStringLiteral("акв"));
    store.pressColumn(Column::title);
    ts.stub().on("GET", kPath, StubReply::json(kTwo));
    ASSERT_TRUE(await(store.load()).finished);
    EXPECT_EQ(store.query(), QStringLiteral("акв"));
    EXPECT_EQ(store.sortOrder().first().column, Column::title);
    ASSERT_EQ(store.rows().size(), 1);
    EXPECT_EQ(store.rows().first().id, QStringLiteral("c1"));
}
