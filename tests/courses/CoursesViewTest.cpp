// The courses table as the window sizes it: the title column takes the room
// the others leave, never less than 200; narrower, the table scrolls sideways
// with its header in step, each column's title over its column.
#include "Await.h"
#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "TestSession.h"
#include "courses/CoursesTableModel.h"
#include "courses/CoursesView.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}
} // namespace

TEST(CoursesViewTest, TheTitleTakesTheRoomLeftAndANarrowTableScrollsWithItsHeader)
{
    TestSession ts;
    DemoProcess demo;
    ASSERT_NO_FATAL_FAILURE(startDemo(demo));
    ASSERT_NO_FATAL_FAILURE(
        signInSession(ts.session(), QStringLiteral("admin@lumera.demo"), QStringLiteral("demo-admin")));
    Courses::CoursesView view(ts.session());
    view.resize(1700, 900);
    view.show();
    auto *table = view.findChild<QTableView *>();
    ASSERT_TRUE(table);
    ASSERT_TRUE(spinUntil([&] { return table->isVisible() && table->model()->rowCount() > 0; }));
    QHeaderView *header = table->horizontalHeader();
    const int title = int(Courses::Column::title);

    // Wide, narrow, wide and narrow again: the title follows each time.
    for (const int width : {1700, 428, 1700, 428}) {
        view.resize(width, 600);
        settle();
        const int room = table->viewport()->width();
        if (room >= header->length() - header->sectionSize(title) + 200) {
            EXPECT_EQ(header->length(), room) << width;
            EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0) << width;
        } else {
            EXPECT_EQ(header->sectionSize(title), 200) << width;
            EXPECT_GT(table->horizontalScrollBar()->maximum(), 0) << width;
            EXPECT_TRUE(table->horizontalScrollBar()->isVisible()) << width;
        }
        // The title's header text stands over the shown part of its column.
        const int middle = header->sectionViewportPosition(title) + header->sectionSize(title) / 2;
        EXPECT_GE(middle, 0) << width;
        EXPECT_LT(middle, room) << width;
    }

    // Scrolled sideways, the header moves with the rows.
    QScrollBar *bar = table->horizontalScrollBar();
    bar->setValue(bar->maximum());
    settle();
    EXPECT_EQ(header->offset(), bar->maximum());
    EXPECT_EQ(header->sectionViewportPosition(int(Courses::Column::sales)) + header->sectionSize(int(Courses::Column::sales)),
              table->viewport()->width());
}

// Narrower than the ideal widths, the title and the theme give way down to
// their least widths (200 and 90) before the table scrolls sideways: every
// column, "Сумма продаж" too, stays in view while the least widths fit.
TEST(CoursesViewTest, TheColumnsGiveWayBeforeTheTableScrolls)
{
    TestSession ts;
    DemoProcess demo;
    ASSERT_NO_FATAL_FAILURE(startDemo(demo));
    ASSERT_NO_FATAL_FAILURE(
        signInSession(ts.session(), QStringLiteral("admin@lumera.demo"), QStringLiteral("demo-admin")));
    Courses::CoursesView view(ts.session());
    view.resize(1700, 600);
    view.show();
    auto *table = view.findChild<QTableView *>();
    ASSERT_TRUE(table);
    ASSERT_TRUE(spinUntil([&] { return table->isVisible() && table->model()->rowCount() > 0; }));
    settle();
    QHeaderView *header = table->horizontalHeader();
    using Courses::Column;
    const int beside = view.width() - table->viewport()->width();

    // The fixed columns keep their own widths, the sorted one (the students,
    // at first) with room for its sort mark; a mark is never reserved beside
    // a title that has none.
    const std::pair<Column, int> own[] = {
        {Column::status, 100}, {Column::lessons, 70}, {Column::students, 80}, {Column::sales, 130}};
    for (const Column sortedBy : {Column::students, Column::sales}) {
        SCOPED_TRACE(int(sortedBy));
        if (view.store().sortOrder().first().column != sortedBy)
            view.store().pressColumn(sortedBy);
        settle();
        ASSERT_EQ(header->sortIndicatorSection(), int(sortedBy));
        for (const auto &[column, width] : own) {
            if (column == sortedBy)
                EXPECT_GE(header->sectionSize(int(column)), width);
            else
                EXPECT_EQ(header->sectionSize(int(column)), width) << int(column);
        }
    }
    view.store().pressColumn(Column::students);
    settle();

    // The section of a 900-wide window beside its sidebar shows every column.
    view.resize(900 - 196, 600);
    settle();
    EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(header->sectionViewportPosition(int(Column::sales)) + header->sectionSize(int(Column::sales)),
              table->viewport()->width());

    int fixed = 0;
    for (const Column c : {Column::status, Column::lessons, Column::students, Column::sales})
        fixed += header->sectionSize(int(c));

    // The room beyond the fixed columns: ideal widths and more, between the
    // ideal and the least widths, the least exactly, and less.
    for (const int extra : {600, 440, 400, 330, 300, 290, 250}) {
        SCOPED_TRACE(extra);
        view.resize(fixed + extra + beside, 600);
        settle();
        const int room = table->viewport()->width();
        const int title = header->sectionSize(int(Column::title));
        const int theme = header->sectionSize(int(Column::theme));
        if (room >= fixed + 200 + 90) {
            EXPECT_EQ(header->length(), room);
            EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
            EXPECT_GE(title, 200);
            EXPECT_GE(theme, 90);
            if (room >= fixed + 300 + 140)
                EXPECT_EQ(theme, 140) << "the ideal width while there is room";
            else
                EXPECT_LE(title, 300);
            const int sales = int(Column::sales);
            EXPECT_LE(header->sectionViewportPosition(sales) + header->sectionSize(sales), room);
        } else {
            EXPECT_EQ(title, 200);
            EXPECT_EQ(theme, 90);
            EXPECT_GT(table->horizontalScrollBar()->maximum(), 0);
        }
    }
}
