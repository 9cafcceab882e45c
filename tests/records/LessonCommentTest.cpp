/*
 * Checks how lesson comments, their replies and marathon streams travel through JSON and compare,
 * and how a stream's status becomes a label. Small builders make a valid record, and a test
 * changes one thing in it. Round trips go through real text with throughText, while failure cases
 * edit the written object and ask failingKey which key the reader blamed. The failure tables
 * therefore rely on the builders' own JSON being readable: an already broken base could name
 * another key.
 */
#include "RecordsTestSupport.h"

#include "records/LessonComment.h"

using namespace RecordsTest;
using Models::AdminLessonComment;
using Models::AdminLessonCommentReply;
using Models::AdminMarathonStream;

namespace {

// The absent author and time are left out of the JSON, which leaves id, body and isAdmin as the
// bare form.
AdminLessonCommentReply reply(const char *id, bool isAdmin)
{
    return AdminLessonCommentReply{
        .id = id, .body = "Спасибо!", .authorName = std::nullopt, .createdAt = std::nullopt, .isAdmin = isAdmin};
}

AdminLessonComment comment()
{
    AdminLessonComment c;
    c.id = "cm1";
    c.threadId = "th1";
    c.body = "Не открывается видео";
    c.authorName = "Анна";
    c.lessonTitle = "Урок 3";
    c.lessonPosition = 3;
    c.createdAt = utc("2024-05-01T10:20:30Z");
    c.hasReply = true;
    c.replies = {reply("r1", true), reply("r2", false)};
    return c;
}

AdminMarathonStream stream(const char *status)
{
    AdminMarathonStream s;
    s.id = "s1";
    s.name = "Весенний поток";
    s.code = "SPRING";
    s.status = status;
    s.enrollmentClosed = false;
    s.participantCount = 120;
    return s;
}

} // namespace

TEST(AdminMarathonStream, StatusLabel)
{
    struct Case { const char *status; const char *label; };
    // Matching is exact: a different case or a trailing space misses the four known codes, and the
    // raw status then comes back as its own label.
    const Case cases[] = {
        {"active", "Идёт"},     {"draft", "Черновик"}, {"completed", "Завершён"}, {"archived", "В архиве"},
        {"Active", "Active"},   {"DRAFT", "DRAFT"},    {"active ", "active "},    {"", ""},
        {"paused", "paused"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(stream(c.status).statusLabel(), QString::fromUtf8(c.label));
    }
}

TEST(AdminLessonComment, JsonRoundTripAndReplies)
{
    const AdminLessonComment full = comment();
    EXPECT_EQ(throughText(full), full);

    const AdminLessonCommentReply bareReply = reply("r1", false);
    EXPECT_EQ(sortedKeys(bareReply.toJson()), sorted({"id", "body", "isAdmin"}));
    EXPECT_EQ(throughText(bareReply), bareReply);

    QJsonObject json = full.toJson();
    // The replies key is required, yet an empty array is a valid value for it.
    json.insert("replies", QJsonArray());
    const AdminLessonComment noReplies = AdminLessonComment::fromJson(json);
    EXPECT_TRUE(noReplies.replies.isEmpty());
    EXPECT_TRUE(noReplies.hasReply); // stored as given
    EXPECT_FALSE(AdminLessonComment::fromJson(with(full.toJson(), "threadId", QJsonValue())).threadId.has_value());
}

TEST(AdminLessonComment, JsonReadFailures)
{
    const QJsonObject json = comment().toJson();
    // The two good replies stay in front, so the fault sits in the third element.
    QJsonArray badReplies = json.value("replies").toArray();
    badReplies.append(without(badReplies.at(0).toObject(), "isAdmin"));
    struct Case { QJsonObject json; const char *key; };
    // A fault inside a reply object is named by the inner key, isAdmin, but an element that is not
    // an object is named by the array's key, replies.
    const Case cases[] = {
        {without(json, "replies"), "replies"},
        {with(json, "replies", QJsonValue()), "replies"},
        {without(json, "hasReply"), "hasReply"},
        {without(json, "body"), "body"},
        {with(json, "lessonPosition", "3"), "lessonPosition"},
        {with(json, "replies", badReplies), "isAdmin"},
        {with(json, "replies", QJsonArray{"r1"}), "replies"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(failingKey<AdminLessonComment>(c.json), QString::fromLatin1(c.key));
    }
}

TEST(AdminLessonComment, EqualityReachesIntoReplies)
{
    AdminLessonComment other = comment();
    // Index 1 is r2, built with false; the outer fields stay equal, so the comparison has to go
    // through the list.
    other.replies[1].isAdmin = true;
    EXPECT_NE(other, comment());
    EXPECT_EQ(comment(), comment());
    EXPECT_EQ(qHash(comment(), 2), qHash(comment(), 2));
}

TEST(AdminMarathonStream, JsonRoundTripAndFailures)
{
    const AdminMarathonStream bare = stream("active");
    EXPECT_EQ(sortedKeys(bare.toJson()),
              sorted({"id", "name", "code", "status", "enrollmentClosed", "participantCount"}));
    EXPECT_EQ(throughText(bare), bare);
    const AdminMarathonStream readBare = AdminMarathonStream::fromJson(bare.toJson());
    EXPECT_FALSE(readBare.daysToStart.has_value());
    EXPECT_FALSE(readBare.daysToEnd.has_value());

    AdminMarathonStream full = bare;
    full.description = "Описание";
    full.enrollmentOpenDate = utc("2024-03-01T00:00:00Z");
    full.startDate = utc("2024-03-10T00:00:00Z");
    full.endDate = utc("2024-04-10T00:00:00Z");
    full.accessCloseDate = utc("2024-06-10T00:00:00Z");
    // Zero and negative day counts are real values. A writer that dropped 0 as if it were absent
    // would fail the round trip.
    full.daysToStart = 0;
    full.daysToEnd = -3;
    EXPECT_EQ(throughText(full), full);

    EXPECT_EQ(failingKey<AdminMarathonStream>(without(bare.toJson(), "participantCount")), "participantCount");
    // Numbers are not coerced: 1.5 is no whole day count, and 0 in the next check does not pass
    // for false.
    EXPECT_EQ(failingKey<AdminMarathonStream>(with(bare.toJson(), "daysToStart", 1.5)), "daysToStart");
    EXPECT_EQ(failingKey<AdminMarathonStream>(with(bare.toJson(), "enrollmentClosed", 0)), "enrollmentClosed");
}
