// Quick presses at one point are one press: the later ones reach only the
// widget (and, in a list, the row) that took the first, and a button takes a
// double click as one click; a text field and a list row that took the first
// press still get their double click.
#include "Await.h"
#include "ui/OnePress.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Two buttons in one place: the first press's, and the one a reload puts
// there after it.
struct TwoButtons {
    QWidget window;
    QPushButton first{QStringLiteral("Отправить"), &window};
    QPushButton next{QStringLiteral("Отправить"), &window};
    TwoButtons()
    {
        first.setGeometry(10, 10, 120, 30);
        next.setGeometry(first.geometry());
        next.hide();
        window.resize(200, 100);
        window.show();
    }
    void slideNextIn()
    {
        first.hide();
        next.show();
    }
};

struct List {
    QStandardItemModel model;
    QListView view;
    List()
    {
        for (const char *name : {"Анна", "Борис", "Вера"})
            model.appendRow(new QStandardItem(QString::fromUtf8(name)));
        view.setModel(&model);
        view.resize(200, 150);
        view.show();
    }
    QPoint rowPoint(int row) const { return view.visualRect(model.index(row, 0)).center(); }
};

} // namespace

TEST(OnePress, ALaterPressOfADoubleClickReachesOnlyWhatTookTheFirst)
{
    Ui::keepQuickPressesToOne();

    struct Case {
        const char *name;
        bool slide; // another button moves under the pointer after the first click
    };
    const Case cases[] = {
        {"the same button: a double click is one click", false},
        {"a button moved under the pointer gets nothing", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TwoButtons b;
        QSignalSpy first(&b.first, &QPushButton::clicked);
        QSignalSpy next(&b.next, &QPushButton::clicked);
        const QPoint at(20, 15);
        QTest::mousePress(&b.first, Qt::LeftButton, {}, at);
        QTest::mouseRelease(&b.first, Qt::LeftButton, {}, at);
        if (c.slide)
            b.slideNextIn();
        QPushButton *under = c.slide ? &b.next : &b.first;
        QTest::mouseDClick(under, Qt::LeftButton, {}, at);
        QTest::mouseRelease(under, Qt::LeftButton, {}, at);
        EXPECT_EQ(first.count(), 1);
        EXPECT_EQ(next.count(), 0);
    }

    // A third quick press at that point still goes nowhere else.
    {
        SCOPED_TRACE("a third quick press");
        QStyleHints *hints = QGuiApplication::styleHints();
        const int interval = hints->mouseDoubleClickInterval();
        TwoButtons b;
        QSignalSpy next(&b.next, &QPushButton::clicked);
        const QPoint at(20, 15);
        QTest::mouseClick(&b.first, Qt::LeftButton, {}, at);
        hints->setMouseDoubleClickInterval(60 * 1000); // test events are half a second apart
        b.slideNextIn();
        QTest::mouseDClick(&b.next, Qt::LeftButton, {}, at);
        QTest::mouseRelease(&b.next, Qt::LeftButton, {}, at);
        QTest::mouseClick(&b.next, Qt::LeftButton, {}, at);
        hints->setMouseDoubleClickInterval(interval);
        EXPECT_EQ(next.count(), 0);
        // Past the double-click time it is a press of its own again.
        QTest::mouseClick(&b.next, Qt::LeftButton, {}, at);
        EXPECT_EQ(next.count(), 1);
    }

    // A text field that took the first press selects the word.
    {
        SCOPED_TRACE("a text field");
        QLineEdit field(QStringLiteral("позвонить завтра"));
        field.resize(300, 30);
        field.show();
        const QPoint word(5, 15);
        QTest::mousePress(&field, Qt::LeftButton, {}, word);
        QTest::mouseRelease(&field, Qt::LeftButton, {}, word);
        QTest::mouseDClick(&field, Qt::LeftButton, {}, word);
        QTest::mouseRelease(&field, Qt::LeftButton, {}, word);
        EXPECT_EQ(field.selectedText(), QStringLiteral("позвонить"));
    }
}

TEST(OnePress, AListRowGetsTheDoubleClickOnlyWhileItIsStillUnderThePointer)
{
    Ui::keepQuickPressesToOne();

    struct Case {
        const char *name;
        bool removeFirstRow; // the reload after the first click drops the clicked row
        int doubleClicked;
    };
    const Case cases[] = {
        {"the same row opens", false, 1},
        {"the row that moved up gets nothing", true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        List list;
        QSignalSpy pressed(&list.view, &QAbstractItemView::pressed);
        QSignalSpy clicked(&list.view, &QAbstractItemView::clicked);
        QSignalSpy doubleClicked(&list.view, &QAbstractItemView::doubleClicked);
        QWidget *viewport = list.view.viewport();
        const QPoint at = list.rowPoint(0);
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        if (c.removeFirstRow)
            list.model.removeRow(0);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        // A list takes a double click on another row as a press and a click on it.
        EXPECT_EQ(pressed.count(), 1);
        EXPECT_EQ(clicked.count(), 1);
        EXPECT_EQ(doubleClicked.count(), c.doubleClicked);
    }
}
