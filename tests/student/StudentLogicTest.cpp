// The student mode's rules as tables: the course to continue, progress
// texts, lesson access, addresses handed to the desktop, block kinds.
#include "Fixtures.h"
#include "StubServer.h"
#include "student/StudentLogic.h"

#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace Student;
using TestSupport::makeCourse;

// The rule takes the first course with progress above 0 and below 100. When none qualifies it
// falls back to the first course of the list, and an empty list gives nothing. So {0, 45, 100}
// gives index 1, while {100, 0} has no course in progress and gives index 0. In {100, 99.9, 50}
// the 99.9 still counts as unfinished and wins over the later 50.
TEST(StudentLogic, ActiveCourseIsTheFirstStrictlyInProgress)
{
    struct Case {
        QList<double> progress;
        // Index into the progress list, which is also the id of the course built from it; empty
        // only for the empty list.
        std::optional<int> expected;
    };
    const Case cases[] = {
        {{0, 45, 100}, 1},
        {{0, 100}, 0},
        {{100, 0}, 0},
        {{100, 99.9, 50}, 1},
        {{0.0001, 30}, 0},
        {{}, std::nullopt},
        {{std::nan(""), 100}, 0},
    };
    for (const Case &c : cases) {
        QList<Models::ClientCourse> list;
        for (int i = 0; i < c.progress.size(); ++i)
            list.append(makeCourse(QString::number(i), c.progress[i]));
        const std::optional<Models::ClientCourse> active = activeCourse(list);
        // This must be an ASSERT: it ends the test before the expected value is dereferenced below
        // when only one side holds a value.
        ASSERT_EQ(active.has_value(), c.expected.has_value());
        if (active) {
            EXPECT_EQ(active->id, QString::number(*c.expected));
        }
    }
}

// Covers the numbers and texts shown for a course's progress, including values no real course
// should have: negatives, values past the end, NaN and the infinities.
TEST(StudentLogic, ProgressDisplay)
{
    struct Case {
        double value;
        double fraction;
    };
    // The bar's fraction must land in 0 to 1 whatever comes in. NaN is pinned to 1, a full bar,
    // and not to 0, so rewriting the clamp with its comparisons in another order can break that
    // row alone.
    const Case bars[] = {{-0.2, 0}, {0, 0}, {0.259, 0.259}, {1, 1}, {1.7, 1}, {std::nan(""), 1},
                         {-std::numeric_limits<double>::infinity(), 0}, {std::numeric_limits<double>::infinity(), 1}};
    for (const Case &c : bars)
        EXPECT_DOUBLE_EQ(clampedFraction(c.value), c.fraction) << c.value;

    struct Percent {
        double progress;
        qint64 whole;
    };
    // The percentage is cut, not rounded, so 99.9 reads 99 and an unfinished course never shows
    // 100. NaN, infinity and 1e300 have no qint64 value, and converting them directly is undefined
    // in C++, so they must be caught before the cast and read 0. NaN therefore gives 0 here but 1
    // for the bar above.
    const Percent percents[] = {{25.9, 25}, {99.9, 99}, {100, 100}, {-0.5, 0}, {std::nan(""), 0},
                                {std::numeric_limits<double>::infinity(), 0}, {1e300, 0}};
    for (const Percent &p : percents)
        EXPECT_EQ(wholePercent(p.progress), p.whole) << p.progress;

    // The last two arguments are the total and then the number done, the reverse of the printed
    // order: 12 and 3 read "3/12".
    EXPECT_EQ(cardProgressLine(makeCourse(QStringLiteral("a"), 25.9, 12, 3)), QStringLiteral("3/12 уроков · 25%"));
    // Large counts are printed as plain digits, with no grouping separator in 12345.
    EXPECT_EQ(cardProgressLine(makeCourse(QStringLiteral("a"), 0, 12345, 1000)), QStringLiteral("1000/12345 уроков · 0%"));
    // The status line leaves the percentage out, and a course with no lessons still gets its 0/0
    // count.
    EXPECT_EQ(courseStatusLine(makeCourse(QStringLiteral("a"), 20, 0, 0)), QStringLiteral("0/0 уроков"));
    // Progress of 100 or more decides the status before the counts are looked at: 3 of 12 lessons,
    // or even 0 of 0, still reads as passed.
    EXPECT_EQ(courseStatusLine(makeCourse(QStringLiteral("a"), 100, 12, 3)), QStringLiteral("Пройден"));
    EXPECT_EQ(courseStatusLine(makeCourse(QStringLiteral("a"), 140, 0, 0)), QStringLiteral("Пройден"));
    // The bar depends on the course having lessons, not on its progress: the same 20 percent shows
    // no bar with a total of 0 and shows one with a total of 1.
    EXPECT_FALSE(showsCourseBar(makeCourse(QStringLiteral("a"), 20, 0, 0)));
    EXPECT_TRUE(showsCourseBar(makeCourse(QStringLiteral("a"), 20, 1, 0)));
}

// A lesson is locked only when the map holds an entry for it that denies access; a missing entry
// leaves it open. The label of a locked row is chosen in order: the unlock time, then the reason,
// then the standard text.
TEST(StudentLogic, AccessTable)
{
    // Built in the system's own time zone, so that the label's local time is 14:30 on any machine
    // that runs the test.
    const QDateTime at(QDate(2026, 3, 5), QTime(14, 30), QTimeZone::systemTimeZone());
    struct Case {
        const char *name;
        std::optional<Api::LessonAccess> entry;
        bool locked;
        QString label;   // the label of a locked row (checked only when locked)
    };
    // A reason that is present but empty is shown as it is, so that row expects an empty label,
    // while a reason that is absent falls through to the standard text. The two granted rows show
    // that neither a reason nor a time can lock a lesson whose access is given.
    const Case cases[] = {
        {"no entry", std::nullopt, false, QStringLiteral("Урок пока закрыт")},
        {"granted", Api::LessonAccess{true, std::nullopt, std::nullopt}, false, {}},
        {"granted with time", Api::LessonAccess{true, QStringLiteral("x"), at}, false, {}},
        {"unlocksAt wins", Api::LessonAccess{false, QStringLiteral("Сначала задание"), at}, true,
         QStringLiteral("Откроется 5 мар., 14:30")},
        {"reason", Api::LessonAccess{false, QStringLiteral("Сначала задание"), std::nullopt}, true,
         QStringLiteral("Сначала задание")},
        {"empty reason", Api::LessonAccess{false, QString(), std::nullopt}, true, QString()},
        {"neither", Api::LessonAccess{false, std::nullopt, std::nullopt}, true, QStringLiteral("Урок пока закрыт")},
    };
    for (const Case &c : cases) {
        AccessMap map;
        // Without an entry the map stays empty, which is a different case from an entry that
        // denies access.
        if (c.entry)
            map.insert(QStringLiteral("l1"), *c.entry);
        EXPECT_EQ(isLocked(map, QStringLiteral("l1")), c.locked) << c.name;
        // An entry must affect its own lesson only, so another id stays open even when l1 is
        // locked.
        EXPECT_FALSE(isLocked(map, QStringLiteral("other"))) << c.name;
        // The row without an entry is not locked, but its label is checked too: lockedLabel must
        // cope with nullopt and give the standard text.
        if (c.locked || !c.entry) {
            const QString label = lockedLabel(c.entry);
            if (QString::fromLatin1(c.name) == QLatin1String("unlocksAt wins")) {
                // The month's short form follows the locale; the rest is fixed.
                EXPECT_TRUE(label.startsWith(QStringLiteral("Откроется 5 "))) << label.toStdString();
                EXPECT_TRUE(label.endsWith(QStringLiteral("14:30"))) << label.toStdString();
                EXPECT_FALSE(label.contains(QStringLiteral("Сначала")));
                // The year is left out of the label, and so is the reason once a time is known.
                EXPECT_FALSE(label.contains(QStringLiteral("2026")));
            } else {
                EXPECT_EQ(label, c.label) << c.name;
            }
        }
    }
}

TEST(StudentLogic, RowTitlesAndStream)
{
    // The last field, 40, differs from both numbers passed below, which shows that the row is
    // numbered by the argument and not by the lesson.
    Models::ClientLesson l{QStringLiteral("x"), QStringLiteral("Дыхание"), false, 40};
    EXPECT_EQ(lessonRowTitle(1, l), QStringLiteral("1. Дыхание"));
    EXPECT_EQ(lessonRowTitle(12, l), QStringLiteral("12. Дыхание"));
    EXPECT_EQ(streamForCheck(std::nullopt), std::nullopt);
    // An empty stream id is treated like an absent one.
    EXPECT_EQ(streamForCheck(QString()), std::nullopt);
    EXPECT_EQ(streamForCheck(QStringLiteral("s1")), QStringLiteral("s1"));
}

TEST(StudentLogic, AddressesForTheDesktop)
{
    TestSupport::StubServer stub;
    // The stub has to be current before the calls below, since a path without a host is completed
    // with its base address.
    stub.makeCurrent();
    const QString base = stub.baseUrl();
    struct Case {
        std::optional<QString> given;
        std::optional<QString> opened;
    };
    // Full http and https addresses pass unchanged, and a path with one leading slash is put after
    // the base. The rest is refused: a path without the slash, other schemes, and "//host/x",
    // which starts with a slash but names another host, so testing for the first slash alone would
    // not be enough.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("https://cdn.example.com/a.pdf"), QStringLiteral("https://cdn.example.com/a.pdf")},
        {QStringLiteral("http://cdn.example.com/a.pdf"), QStringLiteral("http://cdn.example.com/a.pdf")},
        {QStringLiteral("/files/a.pdf"), base + QStringLiteral("/files/a.pdf")},
        {QStringLiteral("files/a.pdf"), std::nullopt},
        {QStringLiteral("file:///etc/passwd"), std::nullopt},
        {QStringLiteral("javascript:alert(1)"), std::nullopt},
        {QStringLiteral("//evil.example.com/x"), std::nullopt},
        {QStringLiteral("smb://share/x"), std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<QUrl> url = downloadUrl(c.given);
        ASSERT_EQ(url.has_value(), c.opened.has_value()) << c.given.value_or(QStringLiteral("<none>")).toStdString();
        if (url) {
            EXPECT_EQ(url->toString(), *c.opened);
        }
    }
    EXPECT_EQ(sitePageUrl(QStringLiteral("/client/lk/shop"))->toString(), base + QStringLiteral("/client/lk/shop"));
}

TEST(StudentLogic, SectionsLinksAndBlocks)
{
    QStringList titles;
    // Titles are gathered in the order of allSections, so the comparison fixes the order as well
    // as the words.
    for (CSection s : allSections())
        titles.append(sectionTitle(s));
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Главная"), QStringLiteral("Курсы"), QStringLiteral("Магазин"),
                                   QStringLiteral("Сообщения"), QStringLiteral("Ещё")}));
    // The way back from a title is an exact match: the same word in lower case finds no section.
    EXPECT_EQ(sectionFromTitle(QStringLiteral("Курсы")), CSection::courses);
    EXPECT_EQ(sectionFromTitle(QStringLiteral("курсы")), std::nullopt);
    QStringList paths;
    for (const SiteLink &l : moreLinks())
        paths.append(l.path);
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/client/lk/profile"), QStringLiteral("/client/lk/wallet"),
                                  QStringLiteral("/client/lk/bonuses"), QStringLiteral("/client/lk/orders"),
                                  QStringLiteral("/client/lk/lessons"), QStringLiteral("/client/lk/invite-friend")}));

    struct Kind {
        const char *type;
        BlockKind kind;
    };
    // Types match exactly, so a capital letter or a leading space gives none. "file" and "pdf"
    // share one kind, and "video" gets none just as an unknown type does.
    const Kind kinds[] = {{"text", BlockKind::text}, {"Text", BlockKind::none}, {" text", BlockKind::none},
                          {"divider", BlockKind::divider}, {"gallery", BlockKind::gallery},
                          {"audio", BlockKind::audio}, {"file", BlockKind::file}, {"pdf", BlockKind::file},
                          {"video", BlockKind::none}, {"", BlockKind::none}};
    for (const Kind &k : kinds)
        EXPECT_EQ(blockKind(QString::fromLatin1(k.type)), k.kind) << k.type;
    EXPECT_EQ(fileCardName(std::nullopt), QStringLiteral("Материал"));
    // The two types that share a block kind still differ in their symbol.
    EXPECT_EQ(fileCardSymbol(QStringLiteral("pdf")), QStringLiteral("doc.richtext"));
    EXPECT_EQ(fileCardSymbol(QStringLiteral("file")), QStringLiteral("doc.fill"));
}

// The place and the length read by one rule, to the nearest second: a
// recording of 3.994 s whose end is reached at 4.02 s reads "0:04" both while
// it plays and at its end.
TEST(StudentLogic, PlayerTimeRoundsToTheNearestSecond)
{
    // Halves round up, and rounding comes before the split into units so that it can carry: 59500
    // ms becomes 60 s and reads "1:00", and 3599500 ms becomes 3600 s and reads "1:00:00". Hours
    // appear only from there on; 3723 s is 1 h, 2 min and 3 s. A negative place reads "0:00" with
    // no minus sign.
    const struct {
        qint64 ms;
        const char *text;
    } cases[] = {{0, "0:00"},           {-20, "0:00"},         {499, "0:00"},         {500, "0:01"},
                 {3994, "0:04"},        {4020, "0:04"},        {59499, "0:59"},       {59500, "1:00"},
                 {65000, "1:05"},       {3599499, "59:59"},    {3599500, "1:00:00"},  {3723000, "1:02:03"}};
    for (const auto &c : cases)
        EXPECT_EQ(playerTime(c.ms), QString::fromLatin1(c.text)) << c.ms;
}
