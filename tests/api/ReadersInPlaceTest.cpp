// The value readers and the member tables give the same answers whether the
// value comes from a parsed tree or is read in place from the bytes.
#include "api/Members.h"
#include "api/Readers.h"
#include "api/Sales.h"
#include "base/Clock.h"
#include "records/JsonStream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

using Api::Read::MemberKeys;

// The first element of `[text]` in both forms.
struct BothForms {
    // Values handed out by inPlace() are read from this document, so a BothForms must outlive
    // them.
    Json::Document doc;
    QJsonValue tree;

    // The brackets let a bare scalar be tested as an array element in both forms. The text has to
    // be one valid JSON value, because the parse result is dereferenced without a check.
    explicit BothForms(const QByteArray &text)
        : doc(*Json::Document::parse("[" + text + "]")),
          tree(QJsonDocument::fromJson("[" + text + "]").array().at(0))
    {
    }
    // Starts a new walk over the array on each call, so it can be called repeatedly. next() has to
    // come before value(), as it moves on to the first element.
    Json::Value inPlace() const
    {
        Json::Elements e(doc.root());
        e.next();
        return e.value();
    }
};

// F is a generic lambda: it is instantiated once for the tree's value and once for the in-place
// one, so the matching reader overload is picked in each case. The results need a common
// operator==.
template<typename F>
void expectSame(const char *reader, const BothForms &v, F read)
{
    EXPECT_EQ(read(v.tree), read(v.inPlace())) << reader;
}

TEST(ReadersInPlace, EveryReaderAnswersAsOnTheTree)
{
    // timestampOrNow is called once for each form. With a running clock the two calls could fall
    // into different milliseconds and differ for no real reason.
    Lumera::setClock([] { return QDateTime(QDate(2025, 1, 2), QTime(3, 4), Qt::UTC); });
    // The numbers sit where the two forms could part: the limits of a signed 64-bit integer, one
    // step above the upper limit, and 9007199254740993, which is 2^53 + 1 and the first whole
    // number that a double can't hold. The texts add escapes, a leading blank and dates with and
    // without a time.
    const char *const values[] = {
        R"("x")", R"("")", R"("5")", R"(" 5")", R"("1e3")", R"("a\"b\u00e9")", "1", "0", "-0", "1.5", "-2.5",
        "1e300", "9223372036854775807", "-9223372036854775808", "9223372036854775808", "9007199254740993", "true",
        "false", "null", "[]", "{}", R"(["a","b"])", R"(["a",1])", R"([{"a":1}])", R"([{},2])",
        R"("2024-05-01T10:20:30Z")", R"("2024-05-01T10:20:30.123+03:00")", R"("2024-05-01")",
    };
    namespace Read = Api::Read;
    for (const char *text : values) {
        SCOPED_TRACE(text);
        const BothForms v{QByteArray(text)};
        expectSame("text", v, [](const auto &x) { return Read::text(x); });
        expectSame("nonEmptyText", v, [](const auto &x) { return Read::nonEmptyText(x); });
        expectSame("number", v, [](const auto &x) { return Read::number(x); });
        expectSame("optNumber", v, [](const auto &x) { return Read::optNumber(x); });
        expectSame("jsonNumber", v, [](const auto &x) { return Read::jsonNumber(x); });
        expectSame("integer", v, [](const auto &x) { return Read::integer(x); });
        expectSame("wholeNumber", v, [](const auto &x) { return Read::wholeNumber(x); });
        // The default is true so that a value that is no boolean gives a different answer from a
        // plain false.
        expectSame("boolean", v, [](const auto &x) { return Read::boolean(x, true); });
        expectSame("optBoolean", v, [](const auto &x) { return Read::optBoolean(x); });
        expectSame("timestamp", v, [](const auto &x) { return Read::timestamp(x); });
        expectSame("timestampOrNow", v, [](const auto &x) { return Read::timestampOrNow(x); });
        expectSame("texts", v, [](const auto &x) { return Read::texts(x); });
        EXPECT_EQ(Read::objects(v.tree).size(), Read::objects(v.inPlace()).size()) << "objects";
    }
    // The clock was set for the whole program, so the fixed one is withdrawn before other tests
    // run.
    Lumera::setClock({});
}

TEST(ReadersInPlace, MemberTableTakesTheLastOfARepeatedKeyAndDecodesEscapedKeys)
{
    // "id" stands between two other keys, so a table that mixed up its slots would be noticed.
    constexpr MemberKeys<3> keys{{"a", "id", "b"}};
    struct Case {
        const char *json;
        const char *id; // the text "id" reads as; nullptr: none
    };
    const Case cases[] = {
        {R"({"id":"x"})", "x"},
        {R"({"id":"x","id":"y"})", "y"},
        {R"({"id":"x","id":5})", nullptr},
        {R"({"\u0069d":"e"})", "e"},
        {R"({"id":"x","i\u0064":"e"})", "e"},
        {R"({"idx":"x","i":"y","":"z"})", nullptr},
        {R"({"a":{"id":"inner"},"b":["id"]})", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const QJsonObject tree = QJsonDocument::fromJson(c.json).object();
        const auto doc = Json::Document::parse(c.json);
        // The document is dereferenced below, so a failed parse must end the test here.
        ASSERT_TRUE(doc);
        const Api::Read::Members fromTree(tree, keys);
        const Api::Read::Fields inPlace(doc->root(), keys);
        const auto expected = c.id ? std::optional<QString>(QString::fromUtf8(c.id)) : std::nullopt;
        EXPECT_EQ(Api::Read::text(fromTree[keys["id"]]), expected);
        EXPECT_EQ(Api::Read::text(inPlace[keys["id"]]), expected);
    }
}

} // namespace

namespace {

// A page's chat previews hold just the messages they keep, and the short
// texts that repeat through the page are one shared text.
TEST(ReadersInPlace, PreviewsHoldOnlyTheirMessagesAndShareRepeatedTexts)
{
    // Two of the four messages in the first chat have no "text" and are dropped, which leaves "a"
    // and "b". The repeated channel, type, status and author values appear both within a chat and
    // across the two payments.
    const QByteArray page = R"({"items":[
        {"id":"p1","chat":{"messages":[{"text":"a","channel":"wa","type":"text","status":"read"},{"id":"no text"},
                                       {"id":"x"},{"text":"b","channel":"wa","author":"Отдел продаж"}]}},
        {"id":"p2","chat":{"messages":[{"text":"c","channel":"wa","type":"text","status":"read","author":"Отдел продаж"}]}}
    ]})";
    const Api::Sales::PaymentsPage mapped = Api::Sales::paymentsPage(page);
    ASSERT_EQ(mapped.payments.size(), 2);
    const auto &first = mapped.payments[0].chat->messages;
    const auto &second = mapped.payments[1].chat->messages;
    ASSERT_EQ(first.size(), 2);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(first.capacity(), 2) << "no room kept for the dropped messages";
    EXPECT_EQ(first[0].channel, QStringLiteral("wa"));
    // Equal data pointers prove that both strings use one buffer; comparing the texts would also
    // pass for separate copies.
    EXPECT_EQ(first[0].channel.constData(), second[0].channel.constData());
    EXPECT_EQ(first[1].channel.constData(), second[0].channel.constData());
    EXPECT_EQ(first[0].type.constData(), second[0].type.constData());
    EXPECT_EQ(first[0].status->constData(), second[0].status->constData());
    // The author is taken from the second message kept, since the first one has none.
    EXPECT_EQ(first[1].author->constData(), second[0].author->constData());
    EXPECT_EQ(*second[0].author, QStringLiteral("Отдел продаж"));
}

} // namespace
