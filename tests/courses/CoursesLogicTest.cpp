// The courses table's rules: status keys and labels, the search, the boxes,
// and the order of rows under the header's sort.
#include "courses/CoursesLogic.h"

#include <gtest/gtest.h>

using namespace Courses;
using Models::CourseItem;

namespace {
CourseItem course(const QString &id, const QString &title, std::optional<QString> theme = std::nullopt,
                  const QString &status = QStringLiteral("draft"), qint64 students = 0, double sales = 0,
                  bool archived = false, qint64 lessons = 0)
{
    CourseItem c;
    c.id = id;
    c.title = title;
    c.theme = std::move(theme);
    c.status = status;
    c.studentsCount = students;
    c.lessonsCount = lessons;
    c.salesSum = sales;
    c.archived = archived;
    return c;
}

QStringList ids(const QList<CourseItem> &list)
{
    QStringList out;
    for (const CourseItem &c : list)
        out.append(c.id);
    return out;
}
} // namespace

TEST(CoursesLogicTest, StatusKeyAndLabel)
{
    struct Case {
        const char *status;
        bool archived;
        QString sortKey;
        QString label;
    } cases[] = {
        {"published", false, "1", "Опубликован"},
        {"published", true, "3", "В архиве"}, // archived wins over published
        {"draft", true, "3", "В архиве"},
        {"Published", false, "2", "Published"}, // only the exact word is published
        {"draft", false, "2", "Черновик"},
        {"review", false, "2", "Review"},
        {"IN review", false, "2", "In Review"},
        {"", false, "2", ""},
    };
    for (const Case &c : cases) {
        const CourseItem item = course("x", "X", std::nullopt, QString::fromUtf8(c.status), 0, 0, c.archived);
        EXPECT_EQ(statusSort(item), c.sortKey) << c.status;
        EXPECT_EQ(statusText(item), c.label) << c.status;
    }
}

TEST(CoursesLogicTest, SearchFoldsAndDoesNotTrim)
{
    const QList<CourseItem> all{
        course("a", "ёлочные игрушки", QStringLiteral("Рукоделие")),
        course("b", "Python", std::nullopt),
        course("c", "Вязание", QStringLiteral("Для дома")),
        course("d", "Акварель"),
    };
    struct Case {
        QString query;
        QStringList expected;
    } cases[] = {
        {"", {"a", "b", "c", "d"}},
        {"ЕЛОЧ", {"a"}},          // case and ё/е ignored
        {"PYTH", {"b"}},
        {"рукодел", {"a"}},        // theme searched
        {" ", {"a", "c"}},         // a space is a character: "ёлочные игрушки", "Для дома"
        {" python", {}},           // not trimmed
        {"—", {}},                 // a course without a theme never matches through it
        {"zzz", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(filtered(all, c.query)), c.expected) << c.query.toStdString();
}

TEST(CoursesLogicTest, BoxesFollowTheFilterAndAddNegativeSales)
{
    const QList<CourseItem> all{
        course("a", "Акварель", std::nullopt, "published", 10, 5000),
        course("b", "Акрил", std::nullopt, "published", 3, -1200),
        course("c", "Вязание", std::nullopt, "draft", 7, 900),
    };
    const Totals t = totals(filtered(all, QStringLiteral("акр")));
    EXPECT_EQ(t.courses, 1);
    EXPECT_EQ(t.students, 3);
    EXPECT_DOUBLE_EQ(t.sales, -1200);
    const Totals ak = totals(filtered(all, QStringLiteral("ак")));
    EXPECT_EQ(ak.courses, 2);
    EXPECT_EQ(ak.students, 13);
    EXPECT_DOUBLE_EQ(ak.sales, 3800);
    const Totals none = totals(filtered(all, QStringLiteral("nothing")));
    EXPECT_EQ(none.courses, 0);
    EXPECT_DOUBLE_EQ(none.sales, 0);

    EXPECT_EQ(salesText(0), QStringLiteral("—"));
    EXPECT_EQ(salesText(-1200), QStringLiteral("—"));
    EXPECT_EQ(salesText(12500), QString::fromUtf16(u"12\u00a0500\u00a0₽"));
}

TEST(CoursesLogicTest, StartOrderIsMostStudentsStable)
{
    const QList<CourseItem> all{
        course("a", "A", std::nullopt, "draft", 5),
        course("b", "B", std::nullopt, "draft", 9),
        course("c", "C", std::nullopt, "draft", 5),
        course("d", "D", std::nullopt, "draft", 9),
        course("e", "E", std::nullopt, "draft", 0),
    };
    EXPECT_EQ(ids(sorted(all, startOrder(), textCollator())), (QStringList{"b", "d", "a", "c", "e"}));
}

TEST(CoursesLogicTest, ColumnSorts)
{
    QCollator collator{QLocale(QLocale::Russian)};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const QList<CourseItem> all{
        course("pub-archived", "курс 10", QStringLiteral("b"), "published", 1, 0, true),
        course("review", "Курс 2", QStringLiteral("A"), "review", 2),
        course("pub", "курс 1", std::nullopt, "published", 3),
        course("Pub", "Курс 3", QStringLiteral("c"), "Published", 4),
    };
    struct Case {
        Column column;
        int presses;
        QStringList expected;
    } cases[] = {
        // archived last, "Published" with drafts; ties keep the earlier key (most students first)
        {Column::status, 1, {"pub", "Pub", "review", "pub-archived"}},
        {Column::status, 2, {"pub-archived", "Pub", "review", "pub"}},
        {Column::title, 1, {"pub", "review", "Pub", "pub-archived"}},   // digits by value, case ignored
        {Column::theme, 1, {"pub", "review", "pub-archived", "Pub"}},   // no theme first
    };
    for (const Case &c : cases) {
        QList<SortKey> order = startOrder();
        for (int i = 0; i < c.presses; ++i)
            order = pressColumn(order, c.column);
        EXPECT_EQ(ids(sorted(all, order, collator)), c.expected) << int(c.column) << " x" << c.presses;
    }
}

TEST(CoursesLogicTest, HeaderPresses)
{
    QList<SortKey> order = startOrder();
    order = pressColumn(order, Column::title);
    EXPECT_EQ(order, (QList<SortKey>{{Column::title, Qt::AscendingOrder}, {Column::students, Qt::DescendingOrder}}));
    order = pressColumn(order, Column::title);
    EXPECT_EQ(order.first(), (SortKey{Column::title, Qt::DescendingOrder}));
    order = pressColumn(order, Column::students);
    EXPECT_EQ(order, (QList<SortKey>{{Column::students, Qt::AscendingOrder}, {Column::title, Qt::DescendingOrder}}));
}

TEST(CoursesLogicTest, TitlesSortAsRussianUnderTheCLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    const QCollator collator = textCollator();
    QLocale::setDefault(saved);
    const QList<CourseItem> all{
        course("10", "Курс 10"), course("9", "Курс 9"), course("yo", "ёлка"), course("te", "Танцы"),
        course("zh", "Жесты"),
    };
    QList<SortKey> order = pressColumn(startOrder(), Column::title);
    EXPECT_EQ(ids(sorted(all, order, collator)), (QStringList{"yo", "zh", "9", "10", "te"}));
}

// The title (least 200, ideal 300) and the theme (least 90, ideal 140) in the
// room the fixed columns leave: ideal widths with the rest to the title, both
// giving way in proportion when short, never below their least widths.
TEST(CoursesLogicTest, ColumnsGiveWayBeforeTheTableScrolls)
{
    const QList<GivingColumn> columns{{200, 300}, {90, 140}};
    struct Case {
        int room;
        QList<int> widths;
    } cases[] = {
        {900, {760, 140}}, // the title takes the rest
        {440, {300, 140}}, // ideal widths exactly
        {439, {299, 140}}, // short by one: one pixel goes
        {410, {280, 130}}, // short by 30: 20 and 10
        {350, {240, 110}}, // short by 90: 60 and 30
        {291, {200, 91}},  // one pixel above the least widths
        {290, {200, 90}},  // the least widths exactly
        {200, {200, 90}},  // narrower: the least widths, the table scrolls
        {-50, {200, 90}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.room);
        const QList<int> widths = givingWidths(columns, c.room);
        EXPECT_EQ(widths, c.widths);
        if (c.room >= 290) {
            EXPECT_EQ(widths[0] + widths[1], c.room) << "fills the room";
        }
    }
    // A theme the user made narrower than 90 gives up nothing below its own width.
    EXPECT_EQ(givingWidths({{200, 300}, {70, 70}}, 320), (QList<int>{250, 70}));
    EXPECT_EQ(givingWidths({{200, 300}, {70, 70}}, 200), (QList<int>{200, 70}));
    EXPECT_TRUE(givingWidths({}, 100).isEmpty());
}
