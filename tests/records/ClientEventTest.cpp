/*
 * Checks two client records: the event, whose kind is an enum with text and icon forms, and the
 * course summary with its progress fraction. The helpers summary and minimalEventJson give small
 * valid starting points, and the tests change fields from there, expecting either a different
 * result or the name of the rejected key. Absent optionals are left out of the written JSON, so
 * the key lists also show which fields a record insists on writing.
 */
#include "RecordsTestSupport.h"

#include "records/ClientCourseSummary.h"
#include "records/ClientEvent.h"

using namespace RecordsTest;
using Models::ClientCourseSummary;
using Models::ClientEvent;
using Models::ClientEventKind;

namespace {

// Takes the three counts that the tests vary and keeps the rest constant. The optional fields stay
// absent, so the JSON written from the result holds just six keys.
ClientCourseSummary summary(int64_t total, int64_t viewed, int64_t done)
{
    return ClientCourseSummary{.enrollmentId = "e1",
                               .courseId = "course-1",
                               .courseTitle = std::nullopt,
                               .streamName = std::nullopt,
                               .status = "active",
                               .startedAt = std::nullopt,
                               .lessonsTotal = total,
                               .lessonsViewed = viewed,
                               .lessonsDone = done};
}

QJsonObject minimalEventJson()
{
    return parse(R"({"id":"ev1","kind":"messageIn","at":"2024-05-01T10:20:30Z","title":"Сообщение"})");
}

} // namespace

TEST(ClientEventKind, RawValuesAndIcons)
{
    struct Case { ClientEventKind kind; const char *raw; const char *icon; };
    // The rows also check the way back through fromRaw, so a raw text must stay unique to its
    // kind.
    const Case cases[] = {
        {ClientEventKind::paymentSuccess, "paymentSuccess", "checkmark.seal.fill"},
        {ClientEventKind::paymentFailed, "paymentFailed", "xmark.octagon.fill"},
        {ClientEventKind::paymentPending, "paymentPending", "clock.fill"},
        {ClientEventKind::dealCreated, "dealCreated", "briefcase.fill"},
        {ClientEventKind::leadCreated, "leadCreated", "person.crop.circle.badge.plus"},
        {ClientEventKind::messageIn, "messageIn", "bubble.left.fill"},
        {ClientEventKind::messageOut, "messageOut", "bubble.right.fill"},
        {ClientEventKind::activity, "activity", "person.text.rectangle"},
        {ClientEventKind::unknown, "unknown", "circle"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(Models::rawValue(c.kind), QString::fromLatin1(c.raw));
        EXPECT_EQ(Models::systemIcon(c.kind), QString::fromLatin1(c.icon));
        EXPECT_EQ(Models::fromRaw<ClientEventKind>(QString::fromLatin1(c.raw)), c.kind);
    }
}

TEST(ClientEventKind, ConversionIsExactAndNeverGuessesUnknown)
{
    // Text that matches no kind gives no value at all, not ClientEventKind::unknown. That kind
    // comes from the exact text "unknown", and even "Unknown" is refused.
    for (const char *text : {"PaymentSuccess", "paymentsuccess", "paymentSuccess ", " activity", "", "payment",
                             "Unknown"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Models::fromRaw<ClientEventKind>(QString::fromLatin1(text)), std::nullopt);
    }
}

TEST(ClientCourseSummary, ProgressFraction)
{
    struct Case { int64_t total, viewed, done; double want; };
    // The fraction is viewed over total: 3 of 10 gives 0.3. The done count plays no part, so 0
    // viewed with 5 done gives 0. A zero or negative total gives 0 instead of dividing. The result
    // is not clamped: 6 of 4 gives 1.5 and -1 of 4 gives -0.25, so a caller that needs a value
    // from 0 to 1 must limit it.
    const Case cases[] = {
        {0, 5, 0, 0}, {0, 0, 0, 0}, {-3, 2, 0, 0}, {10, 3, 0, 0.3},
        {4, 6, 0, 1.5}, {5, 0, 5, 0}, {4, -1, 0, -0.25}, {1, 1, 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << "/" << c.viewed << "/" << c.done);
        EXPECT_DOUBLE_EQ(summary(c.total, c.viewed, c.done).progressFraction(), c.want);
    }
}

TEST(ClientCourseSummary, IdIsEnrollmentIdAndEqualityCoversCounts)
{
    const ClientCourseSummary s = summary(10, 3, 1);
    // The identifier comes from the enrolment, so two enrolments in the same course remain
    // distinct.
    EXPECT_EQ(s.id(), "e1");
    EXPECT_NE(s, summary(10, 3, 2));
    EXPECT_EQ(s, summary(10, 3, 1));
    EXPECT_EQ(qHash(s, 9), qHash(summary(10, 3, 1), 9));
}

TEST(ClientCourseSummary, JsonRoundTripAndFailures)
{
    const ClientCourseSummary bare = summary(10, 3, 1);
    EXPECT_EQ(sortedKeys(bare.toJson()),
              sorted({"enrollmentId", "courseId", "status", "lessonsTotal", "lessonsViewed", "lessonsDone"}));
    EXPECT_EQ(throughText(bare), bare);

    ClientCourseSummary full = bare;
    full.courseTitle = "Курс";
    full.streamName = "Поток 3";
    full.startedAt = utc("2024-01-15T00:00:00Z");
    EXPECT_EQ(throughText(full), full);

    // The loop takes one required key at a time out of valid JSON, so the reported key can come
    // from that removal alone.
    const QJsonObject json = bare.toJson();
    for (const char *key : {"enrollmentId", "courseId", "status", "lessonsTotal", "lessonsViewed", "lessonsDone"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(failingKey<ClientCourseSummary>(without(json, key)), QString::fromLatin1(key));
    }
    EXPECT_EQ(failingKey<ClientCourseSummary>(with(json, "lessonsTotal", "10")), "lessonsTotal");
    EXPECT_EQ(failingKey<ClientCourseSummary>(with(json, "streamName", 3)), "streamName");
}

TEST(ClientEvent, JsonRoundTripAndFailures)
{
    const ClientEvent bare = ClientEvent::fromJson(minimalEventJson());
    EXPECT_EQ(bare.kind, ClientEventKind::messageIn);
    EXPECT_FALSE(bare.subtitle.has_value());
    EXPECT_FALSE(bare.amount.has_value());
    EXPECT_EQ(sortedKeys(bare.toJson()), sortedKeys(minimalEventJson()));
    EXPECT_EQ(throughText(bare), bare);

    // With the optional fields filled, the round trip reveals one that is written but not read
    // back. The amount of 4990.5 also shows that fractions survive.
    const ClientEvent full{.id = "ev2",
                           .kind = ClientEventKind::paymentSuccess,
                           .at = utc("2024-05-01T10:20:30Z"),
                           .title = "Оплата",
                           .subtitle = "Курс",
                           .amount = 4990.5,
                           .currency = "RUB",
                           .provider = "cloudpay",
                           .channel = "wa",
                           .chatId = "chat-1",
                           .dealId = "d1",
                           .leadId = "l1",
                           .paymentId = "p1",
                           .instanceLabel = "Основной",
                           .threadId = "ext:wa:7900",
                           .messageId = "m1"};
    EXPECT_EQ(throughText(full), full);
    EXPECT_EQ(full.toJson().value("kind").toString(), "paymentSuccess");

    struct Case { QJsonObject json; const char *key; };
    // An unlisted kind fails the event rather than turning into the unknown kind, so a new kind in
    // the JSON makes the record unreadable until the enum has it.
    const Case cases[] = {
        {with(minimalEventJson(), "kind", "PaymentSuccess"), "kind"},
        {with(minimalEventJson(), "kind", "sms"), "kind"},
        {with(minimalEventJson(), "kind", 1), "kind"},
        {without(minimalEventJson(), "title"), "title"},
        {without(minimalEventJson(), "at"), "at"},
        {with(minimalEventJson(), "amount", "10"), "amount"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(failingKey<ClientEvent>(c.json), QString::fromLatin1(c.key));
    }
    EXPECT_EQ(qHash(ClientEventKind::activity, 0), qHash(QStringLiteral("activity"), 0));
}
