// The learning list's rules: the search fields, the five orders with absent
// dates, the lifetime-value lookup, the groups and the row texts.
#include "Fixtures.h"

#include "learning/LearningListModel.h"
#include "learning/LearningLogic.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Learning;
using Models::LearningStudent;

namespace {
// The dates and the phone stay unset here, so a test that needs them sets them on the returned
// value. An e-mail left out is an absent one, not an empty string.
LearningStudent student(const QString &id, const QString &name, std::optional<QString> email = std::nullopt,
                        QStringList courses = {}, qint64 count = 0, bool started = false)
{
    LearningStudent s;
    s.id = id;
    s.name = name;
    s.email = std::move(email);
    s.courses = std::move(courses);
    s.coursesCount = count;
    s.started = started;
    return s;
}

// A fixed moment in UTC, so two calls with the same number give equal dates and thus a real tie.
// The number must be a day of March, 1 to 31, or the date is invalid.
QDateTime day(int d)
{
    return QDateTime(QDate(2024, 3, d), QTime(10, 0), Qt::UTC);
}

QStringList ids(const QList<LearningStudent> &list)
{
    QStringList out;
    for (const LearningStudent &s : list)
        out.append(s.id);
    return out;
}
} // namespace

TEST(LearningLogicTest, Search)
{
    // The name is Cyrillic and the e-mail Latin, so the query "petr" can find this student through
    // the e-mail alone.
    LearningStudent withPhone = student("p", "Пётр", QStringLiteral("petr@mail.ru"));
    // Holds the digits of the query "9161234567", which would match if the phone were among the
    // searched fields.
    withPhone.phone = QStringLiteral("+79161234567");
    const QList<LearningStudent> all{
        student("a", "Алёна Смирнова", QStringLiteral("Alena@Mail.RU"), {"Акварель"}),
        student("b", "Ivan", QStringLiteral("ёжик@mail.ru"), {"Вязание крючком"}),
        withPhone,
        student("n", "Nina", std::nullopt),
    };
    struct Case {
        QString query;
        QStringList expected;
    } cases[] = {
        {"", {"a", "b", "p", "n"}},
        {"АЛЕНА", {"a"}},            // name folded: case and ё
        {"alena@", {"a"}},           // e-mail lower-cased
        {"ёжик", {}},                // the query folds to "ежик", the e-mail is only lower-cased ("ёжик@")
        {"IVAN", {"b"}},
        {"крючк", {"b"}},            // a course title
        {"9161234567", {}},          // the phone is not searched
        {"petr", {"p"}},
        {" ", {"a", "b"}},           // a space counts: name "Алёна Смирнова", course "Вязание крючком"
        {" nina", {}},               // not trimmed
    };
    // All four students have a course count of 0, so coursesDesc sees one long tie and the
    // expected lists simply follow the input order.
    for (const Case &c : cases)
        EXPECT_EQ(ids(filtered(all, c.query, SortMode::coursesDesc, {})), c.expected) << c.query.toStdString();
}

// Two students have no dates, and a and c share both dates. Missing dates go last whichever way
// the order runs, so firstNew is not firstOld reversed: the dated ones turn round (b, a, c becomes
// a, c, b), while none1 and none2 stay at the end and a stays before c.
TEST(LearningLogicTest, OrdersPutMissingDatesLastAndKeepTies)
{
    LearningStudent a = student("a", "A", std::nullopt, {}, 1);
    a.firstStartedAt = day(5);
    a.lastStartedAt = day(20);
    LearningStudent none1 = student("none1", "N1", std::nullopt, {}, 3);
    LearningStudent b = student("b", "B", std::nullopt, {}, 3);
    b.firstStartedAt = day(2);
    b.lastStartedAt = day(25);
    LearningStudent none2 = student("none2", "N2", std::nullopt, {}, 1);
    LearningStudent c = student("c", "C", std::nullopt, {}, 2);
    c.firstStartedAt = day(5);
    c.lastStartedAt = day(20);
    const QList<LearningStudent> all{a, none1, b, none2, c};
    // The stored 0 of none2 must rank like the missing values of a and none1. These three
    // therefore tie after c (900) and b (100) and keep their input order; if an absent value
    // ranked below 0, none2 would come before a.
    const LtvMap ltv{{"c", 900.0}, {"b", 100.0}, {"none2", 0.0}};
    struct Case {
        SortMode mode;
        QStringList expected;
    } cases[] = {
        {SortMode::coursesDesc, {"none1", "b", "c", "a", "none2"}},
        {SortMode::firstOld, {"b", "a", "c", "none1", "none2"}},
        {SortMode::firstNew, {"a", "c", "b", "none1", "none2"}},
        {SortMode::lastNew, {"b", "a", "c", "none1", "none2"}},
        {SortMode::ltvDesc, {"c", "b", "a", "none1", "none2"}},
    };
    // Ties fall back to input order: with counts 1, 3, 3, 1, 2 the result is none1 before b at 3,
    // then c at 2, then a before none2 at 1. An unstable sort could break these expectations.
    for (const Case &cs : cases)
        EXPECT_EQ(ids(filtered(all, QString(), cs.mode, ltv)), cs.expected) << sortTitle(cs.mode).toStdString();
}

// Two clients share the id s1, and the later one has the larger value, so 5000 in the map proves
// that the first is kept, neither overwritten nor replaced by the maximum.
TEST(LearningLogicTest, LtvFirstClientWinsOnASharedId)
{
    Models::AdminClient first = TestSupport::makeClient("s1", "A", std::nullopt);
    first.ltv = 5000;
    Models::AdminClient second = TestSupport::makeClient("s1", "B", std::nullopt);
    second.ltv = 9000;
    Models::AdminClient none = TestSupport::makeClient("s2", "C", std::nullopt);
    const LtvMap map = ltvById({first, second, none});
    EXPECT_EQ(map.value("s1"), 5000.0);
    // The fallback of -1 tells a stored zero from a missing key: a client without a value still
    // gets an entry, and that entry is 0.
    EXPECT_EQ(map.value("s2", -1), 0.0);
    // Both the thousands separator and the gap before the currency sign are no-break spaces, so an
    // ordinary space in the text would fail here.
    EXPECT_EQ(ltvText("s1", map), QString::fromUtf16(u"LTV 5\u00a0000\u00a0₽"));
    EXPECT_FALSE(ltvText("s2", map));   // 0
    EXPECT_FALSE(ltvText("s9", map));   // no client
}

// Of the counts tried, 1 alone takes the short form. 11 ends in 1 and still gets the longer one,
// so the word does not follow the last digit.
TEST(LearningLogicTest, RowTexts)
{
    const std::pair<qint64, const char *> words[] = {{0, "курса"}, {1, "курс"}, {2, "курса"}, {5, "курса"}, {11, "курса"}};
    for (const auto &[n, word] : words)
        EXPECT_EQ(coursesWord(n), QString::fromUtf8(word)) << n;
    EXPECT_EQ(coursesLine({"А", "Б"}), QString::fromUtf16(u"А \u00b7 Б"));
    EXPECT_EQ(learningHeading(3), QStringLiteral("Учатся · 3"));
    EXPECT_EQ(notStartedHeading(0), QStringLiteral("Оплатили, но не начали · 0"));
}

TEST(LearningLogicTest, GroupsFollowTheSearch)
{
    const QList<LearningStudent> all{
        student("a", "Анна", std::nullopt, {}, 1, true), student("b", "Борис", std::nullopt, {}, 2, false),
        student("c", "Анфиса", std::nullopt, {}, 3, false)};
    LearningListModel model;
    // The query "ан" keeps Анна and Анфиса and drops Борис. The model receives the filtered list,
    // so its headings count matches and not the whole school.
    model.setStudents(filtered(all, QStringLiteral("ан"), SortMode::coursesDesc, {}), {});
    // Two headings and two students. The sort puts c (3 courses) ahead of a (1 course), yet a is
    // shown first, because the started group stands above the other whatever the order within the
    // list.
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.rowAt(0).heading, QStringLiteral("Учатся · 1"));
    EXPECT_EQ(model.rowAt(1).student.id, QStringLiteral("a"));
    EXPECT_EQ(model.rowAt(2).heading, QStringLiteral("Оплатили, но не начали · 1"));
    EXPECT_EQ(model.rowAt(3).student.id, QStringLiteral("c"));
    model.setStudents({}, {});
    EXPECT_EQ(model.rowCount(), 0); // no headings for empty groups
}
