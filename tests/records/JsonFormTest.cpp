#include "RecordsTestSupport.h"

#include "records/ChatPreview.h"
#include "records/Hashing.h"

#include <limits>

using namespace RecordsTest;

TEST(JsonForm, IntegersKeepTheWhole64BitRange)
{
    for (int64_t total : {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(),
                          int64_t(9007199254740993), int64_t(-1), int64_t(0)}) {
        SCOPED_TRACE(total);
        const Models::AdminChatPreview p{.total = total, .messages = {}};
        EXPECT_EQ(throughText(p).total, total);
    }
    // Numbers that are no 64-bit integer still fail.
    for (const char *json : {R"({"total":9223372036854775808.0,"messages":[]})", R"({"total":1e300,"messages":[]})",
                             R"({"total":0.5,"messages":[]})", R"({"total":"1","messages":[]})"}) {
        SCOPED_TRACE(json);
        EXPECT_EQ(failingKey<Models::AdminChatPreview>(parse(json)), "total");
    }
}

TEST(JsonForm, DatesMustBeInTheCacheForm)
{
    const QJsonObject msg{{"id", "m"}, {"out", false}, {"channel", "wa"}, {"type", "text"}, {"text", ""}};
    EXPECT_EQ(Models::AdminChatPreviewMessage::fromJson(with(msg, "at", "2024-05-01T10:20:30Z")).at,
              utc("2024-05-01T10:20:30Z"));
    // A UTC time that falls into a DST gap of a western zone still reads.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "America/New_York");
    tzset();
    EXPECT_EQ(Models::AdminChatPreviewMessage::fromJson(with(msg, "at", "2024-03-10T02:30:00Z")).at,
              QDateTime(QDate(2024, 3, 10), QTime(2, 30), Qt::UTC));
    if (oldTz.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
    for (const char *at : {"2024-05-01", "2024-05-01T10:20:30", "yesterday", "2024-13-01T10:20:30Z", "2024-05-01T1a:20:30Z",
                           "2024-02-30T10:20:30Z", "2024-05-01T10:20:30+03:00"}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(failingKey<Models::AdminChatPreviewMessage>(with(msg, "at", at)), "at");
    }
}

TEST(Hashing, OptionalFieldsOfAnyTypeHashByPresenceAndValue)
{
    const std::optional<double> none;
    EXPECT_NE(Records::hashFields(0, none), Records::hashFields(0, std::optional<double>(0.0)));
    EXPECT_EQ(Records::hashFields(0, std::optional<double>(-0.0)), Records::hashFields(0, std::optional<double>(0.0)));
    EXPECT_EQ(Records::hashFields(7, std::optional<QString>("a"), int64_t(3)),
              Records::hashFields(7, std::optional<QString>("a"), int64_t(3)));
    EXPECT_NE(Records::hashFields(7, std::optional<bool>(false)), Records::hashFields(7, std::optional<bool>()));
}
