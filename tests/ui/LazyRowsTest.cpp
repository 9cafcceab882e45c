// The lazy column of rows inside a scroll area's page: widgets only near the
// viewport, rows of each shape measured before they are seen, rows placed
// where the column says, a row brought into view on request, and clicks on a
// built row reaching it.
#include "Await.h"
#include "ui/LazyRows.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Far more rows than a 600-pixel area can show, so building all of them would break the limit of
// 60 built rows by a wide margin.
constexpr int kRows = 2000;

// Odd rows are two lines tall, even rows one; every row has a button.
QWidget *makeRow(int index, QWidget *parent, QList<int> *clicked)
{
    auto *row = new QWidget(parent);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(4, 4, 4, 4);
    column->addWidget(new QLabel(QStringLiteral("Строка %1").arg(index), row));
    if (index % 2 == 1)
        column->addWidget(new QLabel(QStringLiteral("вторая строка"), row));
    auto *button = new QPushButton(QStringLiteral("Открыть"), row);
    button->setObjectName(QStringLiteral("open"));
    // The row is the connection's context, so the connection ends when the row is destroyed. The
    // list is held by pointer and has to outlive the rows.
    QObject::connect(button, &QPushButton::clicked, row, [clicked, index] { clicked->append(index); });
    column->addWidget(button);
    row->setObjectName(QStringLiteral("row%1").arg(index));
    return row;
}

// Puts the lazy column where it is used in practice: below a heading, inside a resizable page of a
// scroll area. The page goes to the scroll area and the column to the page's layout, so neither is
// deleted by hand.
class LazyRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scroll.resize(500, 600);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->addWidget(new QLabel(QStringLiteral("Заголовок над строками")));
        rows = new Ui::LazyRows([this](int index, QWidget *parent) { return makeRow(index, parent, &clicked); });
        // The shape is 0 for even and 1 for odd rows, matching the two heights makeRow produces.
        // Rows that share a shape must be equally tall, because one measured sample stands for
        // them all.
        rows->setShapeOf([](int index, int) { return index % 2; });
        column->addWidget(rows);
        column->addStretch(1);
        scroll.setWidgetResizable(true);
        scroll.setWidget(page);
        scroll.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&scroll, TestSupport::deadlineMs()));
        // The count comes after the window is exposed, when the viewport has its real size to
        // decide which rows are near.
        rows->setCount(kRows);
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        // processEvents alone does not carry out deleteLater() here, because no event loop is
        // running. Without this call, dropped rows would still be found as children and
        // builtWidgets() would count too many.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Every row holds exactly one button, so this counts the row widgets that really exist,
    // independently of what builtCount() reports.
    int builtWidgets() const { return int(rows->findChildren<QPushButton *>().size()); }
    bool inViewport(const QWidget *w) const
    {
        const QRect r(w->mapTo(scroll.viewport(), QPoint(0, 0)), w->size());
        return w->isVisible() && scroll.viewport()->rect().contains(r);
    }

    QScrollArea scroll;
    Ui::LazyRows *rows = nullptr;
    QList<int> clicked;
};

} // namespace

TEST_F(LazyRowsTest, BuildsOnlyTheRowsNearTheViewport)
{
    EXPECT_EQ(rows->count(), kRows);
    EXPECT_GT(rows->builtCount(), 5);
    EXPECT_LT(rows->builtCount(), 60);
    EXPECT_EQ(builtWidgets(), rows->builtCount());
    ASSERT_NE(rows->widgetAt(0), nullptr);
    EXPECT_TRUE(inViewport(rows->widgetAt(0)));
    EXPECT_EQ(rows->widgetAt(kRows - 1), nullptr);

    // The column is as tall as its rows (each shape measured on one sample).
    const int tall = rows->rowTop(kRows - 1) + rows->rowHeight(kRows - 1);
    EXPECT_EQ(rows->height(), tall);
    EXPECT_GT(rows->rowHeight(1), rows->rowHeight(0));

    scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->maximum());
    settle();
    EXPECT_LT(rows->builtCount(), 60);
    EXPECT_EQ(builtWidgets(), rows->builtCount());
    EXPECT_EQ(rows->height(), tall);
    QWidget *last = rows->widgetAt(kRows - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->findChildren<QLabel *>().value(0)->text(), QStringLiteral("Строка %1").arg(kRows - 1));
    EXPECT_TRUE(inViewport(last));
    EXPECT_EQ(rows->widgetAt(0), nullptr);
    for (int i = 0; i < kRows; ++i)
        if (QWidget *w = rows->widgetAt(i)) {
            // The height set aside from the sample has to equal the size hint of the row actually
            // built. A mismatch would clip rows or leave gaps between them.
            EXPECT_EQ(w->geometry(), QRect(0, rows->rowTop(i), rows->width(), rows->rowHeight(i))) << i;
            EXPECT_EQ(w->height(), w->sizeHint().height()) << i;
        }
}

TEST_F(LazyRowsTest, EnsureVisibleBuildsTheRowAndClicksReachIt)
{
    rows->ensureVisible(1234);
    settle();
    QWidget *row = rows->widgetAt(1234);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(inViewport(row));
    auto *button = row->findChild<QPushButton *>(QStringLiteral("open"));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked, QList<int>{1234});
}

TEST_F(LazyRowsTest, NewCountDropsTheOldRows)
{
    // The guarded pointer turns null when the widget is destroyed, which proves that the old row 0
    // is gone and not reused for the new count.
    QPointer<QWidget> first = rows->widgetAt(0);
    rows->setCount(3);
    settle();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(rows->builtCount(), 3);
    EXPECT_EQ(builtWidgets(), 3);
    rows->setCount(0);
    settle();
    EXPECT_EQ(builtWidgets(), 0);
    EXPECT_EQ(rows->height(), 0);
}

// Rows built above the ones already there (scrolling up) still take the focus
// in the order of the rows; the row holding the focus keeps its widget while
// scrolled away.
TEST_F(LazyRowsTest, TabGoesDownTheRowsAndTheFocusedRowStays)
{
    scroll.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scroll, TestSupport::deadlineMs()));
    rows->ensureVisible(300);
    settle();
    for (int step = 0; step < 5; ++step) {
        // Five steps of 150 pixels go 750 up, more than the area's height. Rows above are thus
        // created after the ones below them, the opposite of the order Tab must follow.
        scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->value() - 150);
        settle();
    }
    int first = -1;
    for (int i = 0; i < kRows && first < 0; ++i)
        if (rows->widgetAt(i))
            first = i;
    ASSERT_GT(first, 100);
    rows->widgetAt(first)->findChild<QPushButton *>()->setFocus(Qt::OtherFocusReason);
    // Seven Tabs, each landing one row further down. Settling after each lets the column build
    // what comes near before the next key.
    for (int i = first + 1; i < first + 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        ASSERT_NE(rows->widgetAt(i), nullptr) << i;
        EXPECT_EQ(QApplication::focusWidget(), rows->widgetAt(i)->findChild<QPushButton *>()) << i;
    }

    const int focused = first + 7;
    scroll.verticalScrollBar()->setValue(scroll.verticalScrollBar()->maximum());
    settle();
    ASSERT_NE(rows->widgetAt(focused), nullptr);
    // Jumping to the end takes the focused row far out of view. Its widget must survive, or the
    // keyboard focus would be lost, while the total still stays under the limit.
    EXPECT_TRUE(rows->widgetAt(focused)->isAncestorOf(QApplication::focusWidget()));
    EXPECT_LT(rows->builtCount(), 60);
}
