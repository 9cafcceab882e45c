// The learning and student-mode records: equality with hashing, and the JSON
// forms the disk caches use.
#include "records/Learning.h"
#include "records/Student.h"

#include <QJsonDocument>
#include <cmath>
#include <gtest/gtest.h>

using Models::ClientCourse;
using Models::ClientLesson;
using Models::CourseItem;
using Models::LearningStudent;

namespace {

// Parse errors are not reported here: malformed text gives a null document and so an empty object.
// A typo in an expected literal then shows up as a failed comparison, not as a parse error.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Values are given by position, so they must stay in the field order of the record. Email, phone
// and both start times are filled, which lets the tests below reset them.
LearningStudent sampleStudent()
{
    return {QStringLiteral("u1"), QStringLiteral("Анна Петрова"), QStringLiteral("anna@example.ru"),
            QStringLiteral("+7 916 000-00-00"), 2, true, {QStringLiteral("Роды"), QStringLiteral("Сон")},
            QDateTime(QDate(2024, 1, 5), QTime(8, 0, 0), Qt::UTC), QDateTime(QDate(2024, 6, 1), QTime(0, 0, 0), Qt::UTC)};
}

} // namespace

TEST(LearningRecords, EqualityAndHashCoverEveryField)
{
    const LearningStudent a = sampleStudent();
    LearningStudent b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // The same instant written in another zone is the same record.
    b.firstStartedAt = a.firstStartedAt->toOffsetFromUtc(3 * 3600);
    // 08:00 UTC becomes 11:00 at offset +03:00, the same instant. The hash has to ignore the
    // offset as well, because a hash table needs equal records to hash equally.
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    b = a;
    b.lastStartedAt.reset();
    EXPECT_NE(a, b);
    b = a;
    // coursesCount stays 2, so only the list contents tell the two apart.
    b.courses.removeLast();
    EXPECT_NE(a, b);

    const ClientCourse c{QStringLiteral("c1"), QStringLiteral("Курс"), 37.5, std::nullopt, QStringLiteral("l3"), 8, 3};
    ClientCourse d = c;
    EXPECT_EQ(qHash(c), qHash(d));
    // The optional now holds a null string instead of nothing. Unequal values may share a hash in
    // general, but the check below requires the hash to tell these two states apart.
    d.streamId = QString();
    EXPECT_NE(c, d) << "an empty stream is not an absent one";
    EXPECT_NE(qHash(c), qHash(d));
    d = c;
    d.progress = std::nan("");
    EXPECT_NE(d, d) << "NaN never compares equal";

    const CourseItem e{QStringLiteral("c1"), QStringLiteral("Роды"), std::nullopt, QStringLiteral("draft"), 1, 2, 0, false};
    CourseItem f = e;
    EXPECT_EQ(qHash(e), qHash(f));
    f.archived = true;
    EXPECT_NE(e, f);

    const ClientLesson g{QStringLiteral("l1"), QStringLiteral("Урок"), true, 3};
    ClientLesson h = g;
    EXPECT_EQ(qHash(g), qHash(h));
    h.position = 4;
    EXPECT_NE(g, h);
}

TEST(LearningRecords, StudentJsonForm)
{
    const LearningStudent s = sampleStudent();
    const QJsonObject json = s.toJson();
    // Object comparison ignores key order but needs the same set of keys, so an unexpected extra
    // member fails here too. Times are written in UTC, to the second, with a trailing Z.
    EXPECT_EQ(json, parse(R"({"id":"u1","name":"Анна Петрова","email":"anna@example.ru","phone":"+7 916 000-00-00",
        "coursesCount":2,"started":true,"courses":["Роды","Сон"],
        "firstStartedAt":"2024-01-05T08:00:00Z","lastStartedAt":"2024-06-01T00:00:00Z"})"));
    EXPECT_EQ(LearningStudent::fromJson(json), s);

    LearningStudent bare = s;
    bare.email.reset();
    bare.phone.reset();
    bare.firstStartedAt.reset();
    bare.lastStartedAt.reset();
    const QJsonObject bareJson = bare.toJson();
    // keys() returns the names in sorted order, so the expected list is alphabetical. Absent
    // optionals are left out of the object, not written as null.
    EXPECT_EQ(bareJson.keys(), (QStringList{"courses", "coursesCount", "id", "name", "started"}));
    EXPECT_EQ(LearningStudent::fromJson(bareJson), bare);
    // Three optionals are null and lastStartedAt is missing altogether; both read as absent. The
    // unknown key "extra" is ignored.
    EXPECT_EQ(LearningStudent::fromJson(parse(R"({"id":"u1","name":"Анна Петрова","coursesCount":2,"started":true,
        "courses":["Роды","Сон"],"email":null,"phone":null,"firstStartedAt":null,"extra":1})")),
              bare);
}

TEST(LearningRecords, StudentJsonRejectsBadMembers)
{
    struct Case { const char *json; const char *key; };
    // Each row spoils one member. A count must be a JSON number without a fraction, so "1" and 1.5
    // both fail; a wrong element inside courses is reported under the array's key; fractional
    // seconds and a bare date are refused as times.
    const Case cases[] = {
        {R"({"name":"a","coursesCount":1,"started":true,"courses":[]})", "id"},
        {R"({"id":"u","name":null,"coursesCount":1,"started":true,"courses":[]})", "name"},
        {R"({"id":"u","name":"a","coursesCount":"1","started":true,"courses":[]})", "coursesCount"},
        {R"({"id":"u","name":"a","coursesCount":1.5,"started":true,"courses":[]})", "coursesCount"},
        {R"({"id":"u","name":"a","coursesCount":1,"started":1,"courses":[]})", "started"},
        {R"({"id":"u","name":"a","coursesCount":1,"started":true,"courses":["x",1]})", "courses"},
        {R"({"id":"u","name":"a","coursesCount":1,"started":true,"courses":[],"email":5})", "email"},
        {R"({"id":"u","name":"a","coursesCount":1,"started":true,"courses":[],"firstStartedAt":"2024-01-05T08:00:00.5Z"})",
         "firstStartedAt"},
        {R"({"id":"u","name":"a","coursesCount":1,"started":true,"courses":[],"lastStartedAt":"2024-01-05"})",
         "lastStartedAt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        try {
            LearningStudent::fromJson(parse(c.json));
            // This failure is non-fatal, so the remaining rows still run. It is reached only when
            // the read throws nothing.
            ADD_FAILURE() << "read without error";
        } catch (const Records::RecordJsonError &e) {
            EXPECT_EQ(e.key(), QString::fromLatin1(c.key));
        }
    }
}

TEST(LearningRecords, CourseJsonForm)
{
    const ClientCourse c{QStringLiteral("c1"), QStringLiteral("Счастливая беременность"), 37.5, QStringLiteral("s1"),
                         std::nullopt, 8, 3};
    const QJsonObject json = c.toJson();
    EXPECT_EQ(json, parse(R"({"id":"c1","title":"Счастливая беременность","progress":37.5,"streamId":"s1",
        "lessonsCount":8,"completedLessons":3})"));
    EXPECT_EQ(ClientCourse::fromJson(json), c);
    EXPECT_EQ(ClientCourse::fromJson(parse(R"({"id":"c1","title":"Счастливая беременность","progress":37.5,
        "streamId":"s1","lastLessonId":null,"lessonsCount":8,"completedLessons":3})")),
              c);

    struct Case { const char *json; const char *key; };
    // A wrong type in an optional member is an error too: streamId 5 throws instead of reading as
    // absent.
    const Case bad[] = {
        {R"({"id":"c1","title":"t","progress":1,"completedLessons":3})", "lessonsCount"},
        {R"({"id":"c1","title":"t","progress":"1","lessonsCount":1,"completedLessons":3})", "progress"},
        {R"({"id":"c1","title":"t","progress":1,"lessonsCount":1,"completedLessons":3,"streamId":5})", "streamId"},
        {R"({"title":"t","progress":1,"lessonsCount":1,"completedLessons":3})", "id"},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.json);
        try {
            ClientCourse::fromJson(parse(b.json));
            ADD_FAILURE() << "read without error";
        } catch (const Records::RecordJsonError &e) {
            EXPECT_EQ(e.key(), QString::fromLatin1(b.key));
        }
    }
}
