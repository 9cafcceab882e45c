// The console's readers and labels: the integer reader, the case row, the
// proposal title, the channel rows, the funnel line and the log row.
#include "robot/RobotLogic.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <limits>

using namespace Robot;

namespace {

// Text that does not parse gives a null document, whose object() is empty. A mistyped literal
// therefore behaves like {} instead of failing by itself.
QJsonObject obj(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

TEST(RobotLogicTest, IntValReadsNumbersAndBooleansOnly)
{
    // Fractions are cut toward zero, so -3.9 gives -3 and not -4. Text such as "12" is not
    // converted and reads as 0, like a missing key. Numbers beyond the int64_t range stop at its
    // ends, since a plain cast of 1e30 would be undefined in C++.
    const std::pair<const char *, int64_t> table[] = {
        {R"({"v":12})", 12},
        {R"({"v":"12"})", 0},
        {R"({"v":12.7})", 12},
        {R"({"v":-3})", -3},
        {R"({"v":-3.9})", -3},
        {R"({"v":true})", 1},
        {R"({"v":false})", 0},
        {R"({"v":null})", 0},
        {R"({"v":[1]})", 0},
        {R"({"v":{"a":1}})", 0},
        {R"({})", 0},
        {R"({"v":12345})", 12345},
        {R"({"v":1e30})", std::numeric_limits<int64_t>::max()},
        {R"({"v":-1e30})", std::numeric_limits<int64_t>::min()},
    };
    for (const auto &[json, expected] : table)
        EXPECT_EQ(intVal(obj(json), QStringLiteral("v")), expected) << json;
}

TEST(RobotLogicTest, TabsAndPeriods)
{
    EXPECT_EQ(tabFromTitle(QStringLiteral("Лог")), Tab::log);
    // Titles are matched by exact case, and an unknown one gives no tab instead of a default.
    EXPECT_EQ(tabFromTitle(QStringLiteral("лог")), std::nullopt);
    EXPECT_EQ(tabLabel(Tab::late, 0), QStringLiteral("Предложения ИИ (0)"));
    EXPECT_EQ(periodTitle(QStringLiteral("yesterday")), QStringLiteral("Вчера"));
    EXPECT_EQ(periodTitle(QStringLiteral("1y")), QString());
    ASSERT_EQ(periods().size(), 5);
    // The order of the periods is part of the contract, not just their number: the third one is
    // "7d".
    EXPECT_EQ(periods()[2].key, QStringLiteral("7d"));
}

TEST(RobotLogicTest, ObjectArrayRejectsAnyNonObject)
{
    // An empty array is a valid result with no items, which differs from the missing result of a
    // refused value.
    EXPECT_EQ(objectArray(QJsonArray{})->size(), 0);
    EXPECT_EQ(objectArray(QJsonArray{QJsonObject{}, QJsonObject{}})->size(), 2);
    // One number among the objects refuses the whole array; the good entries are not kept.
    EXPECT_FALSE(objectArray(QJsonArray{QJsonObject{}, 1}));
    EXPECT_FALSE(objectArray(QJsonObject{}));
}

TEST(RobotLogicTest, NyufaTimeIsMoscowHoursAndMinutes)
{
    // Moscow is three hours ahead of UTC, so 21:30 on 1 March becomes 00:30 on 2 March. Only the
    // time remains, and the change of day does not show.
    EXPECT_EQ(nyufaTimeOf(QStringLiteral("2025-03-01T21:30:00Z")), QStringLiteral("00:30"));
    EXPECT_EQ(nyufaTimeOf(QStringLiteral("2025-03-01T21:30:00.123Z")), QStringLiteral("00:30"));
    // Text that is no date, an empty string and a missing value all give empty text. QString()
    // compares equal to any empty string, so these lines do not tell null from empty.
    EXPECT_EQ(nyufaTimeOf(QStringLiteral("вчера")), QString());
    EXPECT_EQ(nyufaTimeOf(QString()), QString());
    EXPECT_EQ(nyufaTimeOf(std::nullopt), QString());
}

TEST(RobotLogicTest, CaseRowDefaults)
{
    // An empty name, a missing one and one of the wrong type must all end in the same placeholder.
    for (const char *json : {R"({"name":""})", R"({})", R"({"name":5})"}) {
        const CaseRow row = caseRow(obj(json));
        EXPECT_EQ(row.name, QStringLiteral("Без имени")) << json;
        // The letter comes from the placeholder once it has been chosen, so a nameless row still
        // has one.
        EXPECT_EQ(row.letter, QStringLiteral("Б")) << json;
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(row.payment, (Badge{QStringLiteral("Не оплачено"), Tone::secondary}));
        EXPECT_FALSE(row.processing);
        EXPECT_EQ(row.sentCount, 0);
        EXPECT_TRUE(row.numbers.isEmpty());
        EXPECT_EQ(row.time, QString());
        EXPECT_FALSE(row.ltv);
    }
}

TEST(RobotLogicTest, CaseRowFields)
{
    const CaseRow row = caseRow(obj(R"({"name":"анна","phone":"+7900","productName":"Курс",
        "paymentStatus":"in_progress","processingStatus":"dead_contact","sentCount":1,
        "rawLeadNumbers":["L-1"],"intentNumbers":["PI-2"],"dealNumbers":["D-3"],
        "lastEventAt":"2025-03-01T21:30:00Z","ltv":15000,"avatarUrl":"/a.png"})"));
    EXPECT_EQ(row.name, QStringLiteral("анна"));
    // Only the letter is put in upper case; the name above keeps its small first letter.
    EXPECT_EQ(row.letter, QStringLiteral("А"));
    EXPECT_EQ(row.phone, QStringLiteral("+7900"));
    EXPECT_EQ(row.product, QStringLiteral("Курс"));
    EXPECT_EQ(row.payment, (Badge{QStringLiteral("Оплата в процессе"), Tone::orange}));
    EXPECT_EQ(row.processing, (Badge{QStringLiteral("Номер мёртвый"), Tone::red}));
    // The noun does not change with the number, so one message also reads "1 отправок".
    EXPECT_EQ(sentText(row.sentCount), QStringLiteral("1 отправок"));
    // The three lists are joined in a fixed order, lead, intent, deal, and the tone tells which
    // list a number came from.
    const QList<Badge> numbers{{"L-1", Tone::secondary}, {"PI-2", Tone::brand}, {"D-3", Tone::green}};
    EXPECT_EQ(row.numbers, numbers);
    EXPECT_EQ(row.time, QStringLiteral("00:30"));
    EXPECT_EQ(row.ltv, 15000.0);
    EXPECT_EQ(row.avatarUrl, QStringLiteral("/a.png"));
}

TEST(RobotLogicTest, CaseRowEdgeValues)
{
    // Statuses match by exact case: "Paid" is unknown and falls back to the unpaid badge, while
    // "paid" is recognised.
    EXPECT_EQ(caseRow(obj(R"({"paymentStatus":"Paid"})")).payment.label, QStringLiteral("Не оплачено"));
    EXPECT_EQ(caseRow(obj(R"({"paymentStatus":"paid"})")).payment.label, QStringLiteral("Оплачено"));
    // An unknown processing status gives no badge at all, unlike payment, which always has a
    // fallback here.
    EXPECT_FALSE(caseRow(obj(R"({"processingStatus":"done"})")).processing);
    EXPECT_EQ(caseRow(obj(R"({"sentCount":"4"})")).sentCount, 0);
    // The number 2 empties the whole list, so "D-1" is lost as well.
    EXPECT_TRUE(caseRow(obj(R"({"dealNumbers":["D-1", 2]})")).numbers.isEmpty());
    // The value is shown only when it is a number above zero; text holding a number does not
    // count.
    for (const char *json : {R"({"ltv":0})", R"({"ltv":-5})", R"({"ltv":"900"})"})
        EXPECT_FALSE(caseRow(obj(json)).ltv) << json;
}

TEST(RobotLogicTest, ProposalTitleAndId)
{
    // An empty name gives way to the phone, while a filled one wins over it. A numeric id is not
    // turned into text: it reads as empty, and the store sends no decision for an empty id.
    const std::tuple<const char *, QString, QString> table[] = {
        {R"({"id":"d1","name":"","phone":"+7 1"})", "d1", "+7 1"},
        {R"({"id":"d2","name":"Оля","phone":"+7 1"})", "d2", "Оля"},
        {R"({"id":7})", "", ""},
        {R"({})", "", ""},
    };
    for (const auto &[json, id, title] : table) {
        const Proposal p = proposal(obj(json));
        EXPECT_EQ(p.id, id) << json;
        EXPECT_EQ(p.title, title) << json;
    }
}

TEST(RobotLogicTest, ChannelRowsInCodePointOrder)
{
    // Rows are sorted by the keys as they arrive and put in upper case afterwards. "Max" comes
    // first because capital M (77) is below small e (101); sorting the upper-case forms would put
    // EMAIL first. The value of "tg" is a number and not an object, so four keys give three rows.
    const QList<ChannelRow> rows =
        channelRows(obj(R"({"whatsapp":{"sent":3,"responded":1},"email":{"sent":2},"Max":{"sent":1,"paid":1},"tg":4})"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].key, QStringLiteral("MAX"));
    EXPECT_EQ(rows[1].key, QStringLiteral("EMAIL"));
    EXPECT_EQ(rows[2].key, QStringLiteral("WHATSAPP"));
    EXPECT_EQ(rows[2].sent, 3);
    // A counter missing from a channel reads as 0.
    EXPECT_EQ(rows[2].paid, 0);
}

TEST(RobotLogicTest, FunnelLine)
{
    EXPECT_EQ(funnelLine(obj(R"({"sent":10,"responded":4,"paid":1})")),
              QStringLiteral("Воронка: отправлено 10 → ответили 4 → оплатили 1"));
    EXPECT_EQ(funnelLine(obj(R"({"sent":5})")), QStringLiteral("Воронка: отправлено 5 → ответили 0 → оплатили 0"));
    // Any member makes the line appear, with zeros for absent counters; only an empty object gives
    // no line.
    EXPECT_EQ(funnelLine(obj(R"({"other":1})")), QStringLiteral("Воронка: отправлено 0 → ответили 0 → оплатили 0"));
    EXPECT_FALSE(funnelLine(QJsonObject()));
}

TEST(RobotLogicTest, LogRows)
{
    // Both spellings of the action lead to one label, so neither may be dropped as a duplicate.
    EXPECT_EQ(actionLabel(QStringLiteral("payment_confirm_externally")), QStringLiteral("Оплата подтверждена"));
    EXPECT_EQ(actionLabel(QStringLiteral("payment_confirmed_externally")), QStringLiteral("Оплата подтверждена"));
    // An unknown action is shown by its raw key, so a new kind of entry still appears in the log.
    EXPECT_EQ(actionLabel(QStringLiteral("manual_review")), QStringLiteral("manual_review"));
    EXPECT_EQ(logRow(obj(R"({})")).action, QString());

    // The phone is used only when resolvedName is absent. A name that is present but empty stays
    // and gives an empty person, unlike the proposal title, where an empty name gives way to the
    // phone. The dash stands for a cluster with neither, or one that is not an object.
    const std::pair<const char *, QString> persons[] = {
        {R"({"cluster":{"resolvedName":"","resolvedPhone":"+7"}})", ""},
        {R"({"cluster":{"resolvedPhone":"+7"}})", "+7"},
        {R"({"cluster":{}})", "—"},
        {R"({"cluster":"x"})", "—"},
        {R"({})", "—"},
    };
    for (const auto &[json, person] : persons)
        EXPECT_EQ(logRow(obj(json)).person, person) << json;

    EXPECT_TRUE(logRow(obj(R"({"status":"success"})")).success);
    EXPECT_FALSE(logRow(obj(R"({"status":"Success"})")).success);
    EXPECT_EQ(logRow(obj(R"({"createdAt":"2025-03-01T21:30:00Z"})")).time, QStringLiteral("00:30"));
}

TEST(RobotLogicTest, SaveBodyKeepsEveryMember)
{
    // isActive is overwritten, dryRun is added though the input lacks it, and the nested "extra"
    // passes through untouched. Members the console does not know must survive a save.
    const QJsonObject body = saveBody(obj(R"({"maxAttempts":3,"isActive":false,"extra":{"a":1}})"), true, true);
    EXPECT_EQ(body, obj(R"({"maxAttempts":3,"isActive":true,"dryRun":true,"extra":{"a":1}})"));
}
