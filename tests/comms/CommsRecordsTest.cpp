// The two answers of the communications centre read strictly, and the reads' paths.
#include "Await.h"
#include "StubApiTest.h"
#include "comms/CommsApi.h"
#include "comms/CommsRecords.h"
#include "CommsSamples.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

using namespace Comms;

namespace {

// Edits a copy of one channel's first number inside an overview.
QJsonObject withNumber(const std::function<void(QJsonObject &)> &edit)
{
    // QJsonValue::toArray and toObject return copies, so an edit on the innermost object would be
    // lost by itself. The path is unpacked on the way down to channels[1].numbers[0] and each
    // level is stored back into its parent on the way up. The second channel is the one edited, so
    // a test that reads the result must look at channels[1], not channels[0].
    QJsonObject root = overviewJson();
    QJsonArray channels = root["channels"].toArray();
    QJsonObject channel = channels[1].toObject();
    QJsonArray numbers = channel["numbers"].toArray();
    QJsonObject number = numbers[0].toObject();
    edit(number);
    numbers[0] = number;
    channel["numbers"] = numbers;
    channels[1] = channel;
    root["channels"] = channels;
    return root;
}

// Does for sources[0] what withNumber does for a number, with the same write-back of each copied
// level. The sample holds a single source, so index 0 is the only valid one.
QJsonObject withSource(const std::function<void(QJsonObject &)> &edit)
{
    QJsonObject root = overviewJson();
    QJsonArray sources = root["sources"].toArray();
    QJsonObject source = sources[0].toObject();
    edit(source);
    sources[0] = source;
    root["sources"] = sources;
    return root;
}

} // namespace

// Reads the untouched samples and checks one value from each kind of member: a list, a count, a
// nested object, an optional and a map.
TEST(CommsRecords, CompleteAnswersRead)
{
    const CommsData d = decodeCommsData(bytes(overviewJson()));
    EXPECT_EQ(d.channels.size(), 2);
    // The sample lists one source but states a total of 7, so this holds only if the total is read
    // from its own key and not counted from the list.
    EXPECT_EQ(d.sourcesTotal, 7);
    EXPECT_EQ(d.period.shortName, QStringLiteral("сег"));
    EXPECT_EQ(d.channels[0].numbers[0].queued, 3);
    // Has to be an ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(d.channels[0].numbers[0].whereInfo);
    // The JSON key is "operator", a reserved word in C++, hence the longer field name.
    EXPECT_EQ(d.channels[0].numbers[0].whereInfo->operatorName, QStringLiteral("МТС"));
    EXPECT_EQ(d.sources[0].byChannel.value("max"), 2);

    const CommsDetailData detail = decodeCommsDetail(bytes(detailJson()));
    EXPECT_FALSE(detail.number); // no "number" key
    EXPECT_EQ(detail.chart.buckets.size(), 1);
    // The sample failure carries just "id" and "at", so a missing error is accepted and stays
    // unset.
    EXPECT_FALSE(detail.failures[0].error);
}

// Strictness is checked by spoiling one member at a time in an otherwise complete answer. The
// damage sits at different depths, and the expected result is a throw for the whole answer, not a
// record with the bad part left out.
TEST(CommsRecords, OneBadMemberFailsTheWholeOverview)
{
    // The roots are built while the array is initialised: the inline lambdas are called on the
    // spot by their trailing parentheses, so each case holds a finished object.
    const struct {
        const char *name;
        QJsonObject root;
    } cases[] = {
        {"no sourcesTotal", [] { auto r = overviewJson(); r.remove("sourcesTotal"); return r; }()},
        {"null period", [] { auto r = overviewJson(); r["period"] = QJsonValue::Null; return r; }()},
        {"channel without numbers", [] {
             // The second channel is the one damaged, so checking the first element of the list
             // alone would let this case through.
             auto r = overviewJson();
             QJsonArray channels = r["channels"].toArray();
             QJsonObject c = channels[1].toObject();
             c.remove("numbers");
             channels[1] = c;
             r["channels"] = channels;
             return r;
         }()},
        {"connected as a number", withNumber([](QJsonObject &n) { n["connected"] = 1; })},
        {"where without holder", withNumber([](QJsonObject &n) { n["where"] = QJsonObject{{"device", "x"}}; })},
        {"sent as text", withNumber([](QJsonObject &n) { n["sent"] = "5"; })},
        {"sent as a fraction", withNumber([](QJsonObject &n) { n["sent"] = 5.5; })},
        {"phone as a number", withNumber([](QJsonObject &n) { n["phone"] = 79000000000.0; })},
        {"byChannel as an array", withSource([](QJsonObject &s) { s["byChannel"] = QJsonArray{}; })},
        {"a limit that is not text", withSource([](QJsonObject &s) { s["limits"] = QJsonArray{1}; })},
        {"totals without queued", [] {
             // Here the removed key lies two objects down, so both the totals and the channel must
             // be stored back before the array is.
             auto r = overviewJson();
             QJsonArray channels = r["channels"].toArray();
             QJsonObject c = channels[0].toObject();
             QJsonObject t = c["totals"].toObject();
             t.remove("queued");
             c["totals"] = t;
             channels[0] = c;
             r["channels"] = channels;
             return r;
         }()},
    };
    for (const auto &c : cases)
        EXPECT_THROW(decodeCommsData(bytes(c.root)), DecodeError) << c.name;
    // Well-formed JSON with the wrong root type is a decoding error, while the cut-off text on the
    // next line fails earlier, in parsing, and is expected under a different exception type.
    EXPECT_THROW(decodeCommsData("[1]"), DecodeError);
    EXPECT_THROW(decodeCommsData("{"), Lumera::JsonError);
}

// The counterpart of the strict cases: edits the decoder must accept, each with its own check on
// the number that was edited.
TEST(CommsRecords, OptionalMembersAndUnknownKeys)
{
    const struct {
        const char *name;
        std::function<void(QJsonObject &)> edit;
        std::function<void(const CommsNumber &)> check;
    } cases[] = {
        {"null where", [](QJsonObject &n) { n["where"] = QJsonValue::Null; },
         [](const CommsNumber &n) { EXPECT_FALSE(n.whereInfo); }},
        {"location under whereInfo is not read",
         [](QJsonObject &n) {
             // The sample's own "where" must go first, otherwise it would fill the field and hide
             // whether the wrongly named key was read.
             n.remove("where");
             n["whereInfo"] = QJsonObject{{"device", "x"}, {"holder", "y"}};
         },
         [](const CommsNumber &n) { EXPECT_FALSE(n.whereInfo); }},
        {"null queued is absent", [](QJsonObject &n) { n["queued"] = QJsonValue::Null; },
         [](const CommsNumber &n) { EXPECT_FALSE(n.queued.has_value()); }},
        {"unknown keys at depth", [](QJsonObject &n) { n["extra"] = QJsonObject{{"deep", QJsonArray{}}}; },
         [](const CommsNumber &n) { EXPECT_EQ(n.id, QStringLiteral("n1")); }},
    };
    for (const auto &c : cases) {
        // The expectations run inside the check lambdas, so without the trace a failure would not
        // say which case it belongs to.
        SCOPED_TRACE(c.name);
        const CommsData d = decodeCommsData(bytes(withNumber(c.edit)));
        // Must match the position withNumber edits; channels[0] still holds the unedited sample.
        c.check(d.channels[1].numbers[0]);
    }
    // An empty object is a valid map with no entries, whereas the empty array used in the failing
    // cases is rejected as the wrong type.
    const CommsData empty = decodeCommsData(bytes(withSource([](QJsonObject &s) { s["byChannel"] = QJsonObject{}; })));
    EXPECT_TRUE(empty.sources[0].byChannel.isEmpty());
}

// The optional "number" has three outcomes: a full object is read, an object that is present but
// empty throws for its missing members, and null counts as absent.
TEST(CommsRecords, DetailNumber)
{
    QJsonObject root = detailJson();
    root["number"] = numberJson();
    EXPECT_TRUE(decodeCommsDetail(bytes(root)).number);
    root["number"] = QJsonObject{};
    EXPECT_THROW(decodeCommsDetail(bytes(root)), DecodeError);
    root["number"] = QJsonValue::Null;
    EXPECT_FALSE(decodeCommsDetail(bytes(root)).number);
}

TEST(CommsRecords, WhereText)
{
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between macro arguments.
    EXPECT_EQ((CommsWhere{"Redmi", "", std::nullopt, "МТС"}.text()), QStringLiteral("Redmi · МТС"));
    EXPECT_EQ((CommsWhere{"", "", QString(), QString()}.text()), QString());
    // Only empty or unset parts are dropped. A single space is kept as a part, so the text starts
    // with that space followed by the separator, which gives two spaces before the first dot.
    EXPECT_EQ((CommsWhere{" ", "Офис", "WA", std::nullopt}.text()), QStringLiteral("  · Офис · WA"));
}

class CommsReads : public TestSupport::StubApiTest {};

TEST_F(CommsReads, PathsAndFailures)
{
    // The reply is registered by path alone, before the request is made; the query is checked
    // afterwards on the recorded target.
    stub.on("GET", "/api/admin/robots/comms", TestSupport::StubReply::json(bytes(overviewJson())));
    const auto overview = TestSupport::await(Api::comms(QStringLiteral("week"), QStringLiteral("tok")));
    ASSERT_TRUE(overview.ok()) << overview.errorText.toStdString();
    EXPECT_EQ(stub.last().target, QByteArray("/api/admin/robots/comms?period=week"));
    EXPECT_EQ(stub.last().header("authorization"), QByteArray("Bearer tok"));

    // A slash or space inside an id is percent-encoded, so "wa/1" stays one path segment,
    // "wa%2F1", and does not turn into two.
    EXPECT_EQ(Api::commsDetailPath("wa/1", QStringLiteral("n 1"), "today"),
              QStringLiteral("/api/admin/robots/comms/channel/wa%2F1/n%201?period=today"));
    // A null QString makes an optional that does hold a value, yet it must give the same path as
    // std::nullopt below: no number segment and no trailing slash.
    EXPECT_EQ(Api::commsDetailPath("whatsapp", QString(), "today"),
              QStringLiteral("/api/admin/robots/comms/channel/whatsapp?period=today"));
    EXPECT_EQ(Api::commsDetailPath("whatsapp", std::nullopt, "month"),
              QStringLiteral("/api/admin/robots/comms/channel/whatsapp?period=month"));

    // The body is valid JSON without any message, so the error text has to come from the status
    // code, 502.
    stub.on("GET", "/api/admin/robots/comms/channel/whatsapp", TestSupport::StubReply::json("{}", 502));
    const auto failed = TestSupport::await(
        Api::commsDetail(QStringLiteral("whatsapp"), std::nullopt, QStringLiteral("today"), QStringLiteral("tok")));
    EXPECT_EQ(failed.errorText, QStringLiteral("Ошибка сервера (502)"));
}
