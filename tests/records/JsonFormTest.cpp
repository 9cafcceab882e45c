/*
 * Checks how strictly records are read from JSON and how optional fields are hashed. Valid values
 * must come back unchanged, while a bad member must raise an error that carries its key, which the
 * tests compare by name. The last test runs a table of reader kinds against a table of member
 * states, in required and optional mode. The date test changes the time zone of the whole process
 * and has to put it back before it ends.
 */
#include "RecordsTestSupport.h"

#include "records/ChatPreview.h"
#include "records/Hashing.h"

#include <functional>
#include <limits>
#include <vector>

using namespace RecordsTest;

TEST(JsonForm, IntegersKeepTheWhole64BitRange)
{
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: read through one it would come
    // back as 9007199254740992. The two limits would suffer in the same way or overflow.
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
        // The first number is 2^63, one past the largest int64_t, so it must fail rather than wrap
        // or clamp; 0.5 must not be rounded, nor the text "1" converted.
        EXPECT_EQ(failingKey<Models::AdminChatPreview>(parse(json)), "total");
    }
}

TEST(JsonForm, DatesMustBeInTheCacheForm)
{
    // Complete but for "at", which each case adds, so a failure can only come from the date.
    const QJsonObject msg{{"id", "m"}, {"out", false}, {"channel", "wa"}, {"type", "text"}, {"text", ""}};
    EXPECT_EQ(Models::AdminChatPreviewMessage::fromJson(with(msg, "at", "2024-05-01T10:20:30Z")).at,
              utc("2024-05-01T10:20:30Z"));
    // A UTC time that falls into a DST gap of a western zone still reads.
    const QByteArray oldTz = qgetenv("TZ");
    // New York clocks jumped from 02:00 to 03:00 on this day, so 02:30 does not exist there. A
    // reader that went through local time would shift it.
    qputenv("TZ", "America/New_York");
    tzset();
    EXPECT_EQ(Models::AdminChatPreviewMessage::fromJson(with(msg, "at", "2024-03-10T02:30:00Z")).at,
              QDateTime(QDate(2024, 3, 10), QTime(2, 30), Qt::UTC));
    // An unset TZ reads back as empty. It is removed again, since an empty TZ that is set can mean
    // UTC instead of the system's zone.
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

// Every reader against a member that is missing, null, of another type or
// fine: required readers name the key, optional ones give nothing for a
// missing or null member and name the key for another type.
TEST(JsonForm, ReadersOfEveryKindOnMissingNullAndWrongMembers)
{
    // Fails means the read threw, Absent that the callback returned false, Reads that it returned
    // true.
    enum Outcome { Fails, Absent, Reads };
    using Reader = Records::JsonReader;
    struct Kind {
        const char *name;
        const char *good;
        const char *wrong;
        std::function<bool(const Reader &, bool optional)> read; // true: a value came back
    };
    // A required callback also compares the value. A wrong value gives false and so counts as
    // Absent, which no row of the case table accepts for a required read.
    const std::vector<Kind> kinds{
        {"string", R"("x")", "1",
         [](const Reader &r, bool o) { return o ? r.optString("k").has_value() : !r.string("k").isNull(); }},
        {"integer", "12", R"("12")",
         [](const Reader &r, bool o) { return o ? r.optInteger("k").has_value() : r.integer("k") == 12; }},
        {"number", "1.5", "true",
         [](const Reader &r, bool o) { return o ? r.optNumber("k").has_value() : r.number("k") == 1.5; }},
        {"boolean", "false", "0",
         [](const Reader &r, bool o) { return o ? r.optBoolean("k").has_value() : !r.boolean("k"); }},
        {"date", R"("2024-05-01T10:20:30Z")", R"("2024-05-01")",
         [](const Reader &r, bool o) { return o ? r.optDate("k").has_value() : r.date("k").isValid(); }},
        {"strings", R"(["a","b"])", R"(["a",1])",
         [](const Reader &r, bool o) { return o ? r.optStrings("k").has_value() : r.strings("k").size() == 2; }},
        {"object", R"({"a":1})", "[]",
         [](const Reader &r, bool o) { return o ? r.optObject("k").has_value() : r.object("k").size() == 1; }},
        {"array", "[1]", "{}",
         [](const Reader &r, bool o) { return o ? r.optArray("k").has_value() : r.array("k").size() == 1; }},
    };
    struct Case {
        const char *label;
        Outcome required;
        Outcome optional;
    };
    const Case cases[] = {
        {"missing", Fails, Absent},
        {"null", Fails, Absent},
        {"wrong type", Fails, Fails},
        {"fine", Reads, Reads},
    };
    for (const Kind &kind : kinds) {
        for (const Case &c : cases) {
            const std::string label = c.label;
            SCOPED_TRACE(std::string(kind.name) + ", " + label);
            QByteArray json = R"({"other":1})";
            if (label == "null")
                json = R"({"k":null,"other":1})";
            else if (label == "wrong type")
                json = QByteArray(R"({"k":)") + kind.wrong + "}";
            else if (label == "fine")
                json = QByteArray(R"({"k":)") + kind.good + "}";
            const QJsonObject object = parse(json.constData());
            const Reader reader(object);
            for (bool optional : {false, true}) {
                // A throw skips the assignment below, so the starting value is what records the
                // failure.
                Outcome got = Fails;
                try {
                    got = kind.read(reader, optional) ? Reads : Absent;
                } catch (const Records::RecordJsonError &e) {
                    EXPECT_EQ(e.key(), "k");
                }
                EXPECT_EQ(got, optional ? c.optional : c.required) << (optional ? "optional" : "required");
            }
        }
    }
}
