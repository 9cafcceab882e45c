// The individual-support cohort's deals: the start day and the two-page read.
#include "Await.h"
#include "StubApiTest.h"
#include "StubServer.h"
#include "base/Clock.h"
#include "api/Cohort.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Takes an IANA zone name, so the same wall-clock time can be placed on either side of Moscow's
// midnight.
QDateTime at(const char *zone, int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone(QByteArray(zone)));
}

// Ids are the prefix plus the index, so a row shows which page it came from. Amounts start at
// 10000, the minAmount the query asks for.
QByteArray itemsPage(int count, const QString &prefix)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i)
        items.append(QJsonObject{{"id", prefix + QString::number(i)}, {"amount", 10000 + i}});
    return QJsonDocument(QJsonObject{{"items", items}}).toJson(QJsonDocument::Compact);
}

// 2024-02-29 11:30 UTC: 29 February in every zone from UTC-11 to UTC+12, so
// the start day is the same whatever TZ the tests run in.
QDateTime leapMorning()
{
    return QDateTime(QDate(2024, 2, 29), QTime(11, 30), QTimeZone::utc());
}

// Hands the base fixture a fixed clock, which is why createdFrom in the expected queries below can
// be a constant.
class Cohort : public StubApiTest {
protected:
    Cohort() : StubApiTest(QStringLiteral("test-school"), &leapMorning) {}
};

// The two queries differ in the page number alone. 2023-02-28 is twelve months before the fixed 29
// February 2024, clamped because 2023 has no 29th.
const QByteArray kQuery1 = "pageSize=500&page=1&orderBy=createdAt&orderDirection=desc&minAmount=10000&createdFrom=2023-02-28";
const QByteArray kQuery2 = "pageSize=500&page=2&orderBy=createdAt&orderDirection=desc&minAmount=10000&createdFrom=2023-02-28";

} // namespace

TEST(CohortStartDay, TwelveMonthsBackWrittenInMoscowTime)
{
    struct Case {
        QDateTime now;
        const char *want;
    };
    // At 00:30 on 1 January in Moscow it is still 31 December in UTC, so a UTC date would be a day
    // early. New York's 22:30 on 10 June is 05:30 on the 11th in Moscow, which gives 2023-06-11.
    const Case cases[] = {
        {at("Europe/Moscow", 2024, 2, 29, 12, 0), "2023-02-28"},
        {at("UTC", 2024, 2, 29, 9, 0), "2023-02-28"},
        {at("Europe/Moscow", 2025, 3, 31, 10, 0), "2024-03-31"},
        {at("Europe/Moscow", 2024, 1, 1, 0, 30), "2023-01-01"},
        // late evening west of Moscow: Moscow is already on the next day
        {at("America/New_York", 2024, 6, 10, 22, 30), "2023-06-11"},
        {at("America/Los_Angeles", 2024, 2, 29, 20, 0), "2023-03-01"},
        // just after midnight east of Moscow: Moscow is still on the day before
        {at("Asia/Tokyo", 2024, 3, 1, 1, 0), "2023-02-28"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(Api::cohortStartDay(c.now), QString::fromLatin1(c.want));
    }
}

TEST_F(Cohort, AShortFirstPageIsTheOnlyRequest)
{
    // One row fewer than the page size of 500 is enough to prove that nothing follows.
    stub.on("GET", "/api/deals", StubReply::json(itemsPage(499, QStringLiteral("a"))));
    const auto out = await(Api::cohortDeals(QStringLiteral("tk")));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    EXPECT_EQ(out.value->size(), 499);
    ASSERT_EQ(stub.requests().size(), 1);
    EXPECT_EQ(stub.last().query, kQuery1);
    EXPECT_EQ(stub.last().header("authorization"), "Bearer tk");
}

TEST_F(Cohort, AFullFirstPageReadsExactlyOneMore)
{
    // A full first page cannot tell whether more rows exist, so a second read is needed even when
    // it returns 0. With 500 the second page is full too, and reading still stops, at 1000 rows.
    for (int second : {0, 3, 500}) {
        SCOPED_TRACE(second);
        stub.clear();
        // The count is captured by value because the stub keeps the handler and runs it later,
        // during the await.
        stub.on("GET", "/api/deals", [second](const Httpd::Request &req) {
            const bool first = req.queryValue(QStringLiteral("page")) == QLatin1String("1");
            return StubReply::json(first ? itemsPage(500, QStringLiteral("a")) : itemsPage(second, QStringLiteral("b")));
        });
        const auto out = await(Api::cohortDeals(QStringLiteral("tk")));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        // Guards the indexing below; row 500 is the first of page two, which proves the pages are
        // joined in order.
        ASSERT_EQ(out.value->size(), 500 + second);
        EXPECT_EQ(out.value->first().value("id").toString(), QStringLiteral("a0"));
        if (second) {
            EXPECT_EQ(out.value->at(500).value("id").toString(), QStringLiteral("b0"));
        }
        ASSERT_EQ(stub.requests().size(), 2) << "never a third page";
        EXPECT_EQ(stub.requests().at(0).query, kQuery1);
        EXPECT_EQ(stub.requests().at(1).query, kQuery2);
    }
}

TEST_F(Cohort, AFailedSecondPageFailsTheWholeRead)
{
    // Page one succeeds with 500 rows, yet the caller gets the error and not a partial list.
    stub.on("GET", "/api/deals", [](const Httpd::Request &req) {
        if (req.queryValue(QStringLiteral("page")) == QLatin1String("1"))
            return StubReply::json(itemsPage(500, QStringLiteral("a")));
        return StubReply::json(R"({"message":"упал"})", 502);
    });
    const auto out = await(Api::cohortDeals(QStringLiteral("tk")));
    EXPECT_TRUE(out.failedWith<Api::ApiError>());
    EXPECT_EQ(out.errorText, QStringLiteral("Ошибка сервера (502)"));
}

TEST_F(Cohort, AnUnreadablePageIsEmpty)
{
    // A wrong list key, one non-object entry and an array root each give an empty success, not an
    // error.
    for (const QByteArray &body : {QByteArray(R"({"deals":[{"id":"a"}]})"), QByteArray(R"({"items":[{"id":"a"},1]})"),
                                  QByteArray(R"([{"id":"a"}])")}) {
        SCOPED_TRACE(body.toStdString());
        stub.on("GET", "/api/deals", StubReply::json(body));
        const auto out = await(Api::cohortDeals(QStringLiteral("tk")));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        EXPECT_TRUE(out.value->isEmpty());
    }
}
