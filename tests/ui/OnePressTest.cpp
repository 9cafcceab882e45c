// Quick presses at one point are one press: the later ones reach only the
// widget (and, in a list, the row) that took the first, and a button, or
// anything else that acts on a click, takes a double or triple click as one
// click; a text field and a list row that took the first press still get
// their double click (and the field its triple click).
#include "Await.h"
#include "ui/Buttons.h"
#include "ui/OnePress.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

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

namespace {

// A card that acts when clicked (as the app's cards and rows do): on the
// left button's release inside it, showing the pointing hand.
class ClickableCard : public QFrame {
public:
    explicit ClickableCard(QWidget *parent) : QFrame(parent) { setCursor(Qt::PointingHandCursor); }
    int acts = 0;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            ++acts;
        QFrame::mouseReleaseEvent(event);
    }
};

// One widget in a window of its own, clicked through the window as the
// platform delivers a burst: press, release, double click, release, press,
// release.
struct Target {
    QWidget window;
    QWidget *widget = nullptr;
    QPoint at;                           // in the widget
    std::function<QString()> outcome;    // what the clicks did
};

void tripleClick(Target &t)
{
    QWindow *window = t.window.windowHandle();
    const QPoint at = t.widget->mapTo(&t.window, t.at);
    QStyleHints *hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    hints->setMouseDoubleClickInterval(60 * 1000); // test events are half a second apart
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    hints->setMouseDoubleClickInterval(interval);
}

std::unique_ptr<Target> pushButton()
{
    auto t = std::make_unique<Target>();
    auto *button = new QPushButton(QStringLiteral("Разобрано (e)"), &t->window);
    button->setGeometry(10, 10, 160, 30);
    auto clicks = std::make_shared<int>(0);
    QObject::connect(button, &QPushButton::clicked, button, [clicks] { ++*clicks; });
    t->widget = button;
    t->at = QPoint(20, 15);
    t->outcome = [clicks] { return QStringLiteral("%1 act").arg(*clicks); };
    return t;
}

std::unique_ptr<Target> kitButton()
{
    auto t = std::make_unique<Target>();
    auto *button = new Ui::IconButton(QStringLiteral("checkmark.circle"), &t->window);
    button->setGeometry(10, 10, 40, 30);
    auto clicks = std::make_shared<int>(0);
    QObject::connect(button, &QAbstractButton::clicked, button, [clicks] { ++*clicks; });
    t->widget = button;
    t->at = QPoint(20, 15);
    t->outcome = [clicks] { return QStringLiteral("%1 act").arg(*clicks); };
    return t;
}

std::unique_ptr<Target> card()
{
    auto t = std::make_unique<Target>();
    auto *card = new ClickableCard(&t->window);
    card->setGeometry(10, 10, 160, 60);
    // The press lands on the card's text, which passes it on to the card.
    auto *text = new QLabel(QStringLiteral("Вернуть на доработку"), card);
    text->setGeometry(10, 10, 140, 20);
    t->widget = text;
    t->at = QPoint(10, 10);
    t->outcome = [card] { return QStringLiteral("%1 act").arg(card->acts); };
    return t;
}

std::unique_ptr<Target> listRow()
{
    auto t = std::make_unique<Target>();
    auto *model = new QStandardItemModel(&t->window);
    for (const char *name : {"Анна", "Борис"})
        model->appendRow(new QStandardItem(QString::fromUtf8(name)));
    auto *view = new QListView(&t->window);
    view->setModel(model);
    view->setGeometry(0, 0, 200, 100);
    auto opened = std::make_shared<QStringList>();
    QObject::connect(view, &QAbstractItemView::doubleClicked, view,
                     [opened](const QModelIndex &index) { opened->append(index.data().toString()); });
    t->widget = view->viewport();
    t->at = view->visualRect(model->index(1, 0)).center();
    t->outcome = [opened, view] {
        return QStringLiteral("opened %1, current %2").arg(opened->join(QLatin1Char(',')), view->currentIndex().data().toString());
    };
    return t;
}

std::unique_ptr<Target> textField()
{
    auto t = std::make_unique<Target>();
    auto *field = new QLineEdit(QStringLiteral("позвонить завтра"), &t->window);
    field->setGeometry(0, 0, 300, 30);
    t->widget = field;
    t->at = QPoint(5, 15);
    t->outcome = [field] { return QStringLiteral("selected %1").arg(field->selectedText()); };
    return t;
}

} // namespace

TEST(OnePress, ATripleClickIsOneActOnWhatActsOnAClickAndKeepsWhatADoubleClickMeans)
{
    Ui::keepQuickPressesToOne();

    struct Case {
        const char *name;
        std::unique_ptr<Target> (*make)();
        QString outcome;
    };
    const Case cases[] = {
        {"a push button", pushButton, QStringLiteral("1 act")},
        {"the kit's button", kitButton, QStringLiteral("1 act")},
        {"a card that acts on its release", card, QStringLiteral("1 act")},
        {"a list row still opens once", listRow, QStringLiteral("opened Борис, current Борис")},
        {"a text field selects the line", textField, QStringLiteral("selected позвонить завтра")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Target> t = c.make();
        t->window.resize(320, 120);
        t->window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&t->window, deadlineMs()));
        tripleClick(*t);
        EXPECT_EQ(t->outcome().toStdString(), c.outcome.toStdString());
    }
}

TEST(OnePress, ALeftClickRightAfterARightClickIsAClickOfItsOwn)
{
    Ui::keepQuickPressesToOne();
    std::unique_ptr<Target> t = pushButton();
    t->window.resize(320, 120);
    t->window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t->window, deadlineMs()));
    QWindow *window = t->window.windowHandle();
    const QPoint at = t->widget->mapTo(&t->window, t->at);
    QStyleHints *hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    QTest::mouseClick(window, Qt::RightButton, {}, at);
    hints->setMouseDoubleClickInterval(60 * 1000);
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    hints->setMouseDoubleClickInterval(interval);
    EXPECT_EQ(t->outcome().toStdString(), "1 act");
}

namespace {

// A list that opens its current row, as the inbox, the comments and the
// chats do, with a heart drawn at the start of each row that toggles on
// its press and keeps the press from the list (as the clients' table does).
class OpeningList : public QListView {
public:
    OpeningList()
    {
        for (const char *name : {"Анна", "Борис", "Вера"})
            model.appendRow(new QStandardItem(QString::fromUtf8(name)));
        setModel(&model);
        setSelectionMode(QAbstractItemView::SingleSelection);
        connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex &current) { opened << current.data().toString(); });
        resize(240, 150);
    }
    QRect heart(int row) const
    {
        const QRect r = visualRect(model.index(row, 0));
        return QRect(r.left(), r.top(), 12, r.height());
    }
    QPoint rowPoint(int row) const { return visualRect(model.index(row, 0)).center(); }

    QStandardItemModel model;
    QStringList opened;
    int toggles = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && index.isValid() && heart(index.row()).contains(event->position().toPoint())) {
            ++toggles;
            event->accept();
            return;
        }
        QListView::mousePressEvent(event);
    }
};

} // namespace

TEST(UsersChoice, NoRightClickNorFocusWithoutAPressChoosesARow)
{
    Ui::keepQuickPressesToOne();
    Ui::keepListsToTheUsersChoice();

    struct Case {
        const char *name;
        std::function<void(OpeningList &, QWidget &before)> act;
    };
    const auto clickThrough = [](OpeningList &list, Qt::MouseButton button) {
        QTest::mouseClick(list.window()->windowHandle(), button, {},
                          list.viewport()->mapTo(list.window(), list.rowPoint(1)));
    };
    const Case cases[] = {
        {"a right-click", [&](OpeningList &l, QWidget &) { clickThrough(l, Qt::RightButton); }},
        {"a middle click", [&](OpeningList &l, QWidget &) { clickThrough(l, Qt::MiddleButton); }},
        {"Tab", [](OpeningList &, QWidget &before) { QTest::keyClick(&before, Qt::Key_Tab); }},
        {"the focus given back by a closing menu", [](OpeningList &l, QWidget &) { l.setFocus(Qt::PopupFocusReason); }},
        {"the window coming forward", [](OpeningList &l, QWidget &) { l.setFocus(Qt::ActiveWindowFocusReason); }},
        {"Backtab", [](OpeningList &l, QWidget &) { l.setFocus(Qt::BacktabFocusReason); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *before = new QLineEdit(&window);
        auto *list = new OpeningList;
        layout->addWidget(before);
        layout->addWidget(list);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, deadlineMs()));
        before->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(spinUntil([&] { return before->hasFocus(); }));
        c.act(*list, *before);
        QApplication::processEvents();
        EXPECT_TRUE(list->opened.isEmpty()) << list->opened.join(QLatin1Char(',')).toStdString();
        EXPECT_FALSE(list->currentIndex().isValid());
        EXPECT_FALSE(list->selectionModel()->hasSelection());
        // The user's own choice still chooses: the first arrow key the first row.
        if (list->hasFocus()) {
            QTest::keyClick(list, Qt::Key_Down);
            EXPECT_EQ(list->opened.join(QLatin1Char(',')).toStdString(), "Анна");
        }
    }
}

TEST(UsersChoice, AControlDrawnInARowActsOncePerBurst)
{
    Ui::keepQuickPressesToOne();
    Ui::keepListsToTheUsersChoice();
    OpeningList list;
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list, deadlineMs()));
    QWindow *window = list.windowHandle();
    const QPoint at = list.viewport()->mapTo(&list, list.heart(1).center());
    QStyleHints *hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();

    QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    EXPECT_EQ(list.toggles, 1) << "a double click";

    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    hints->setMouseDoubleClickInterval(60 * 1000); // test events are half a second apart
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    hints->setMouseDoubleClickInterval(interval);
    EXPECT_EQ(list.toggles, 2) << "a triple click";

    // A deliberate press after the burst acts again.
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    EXPECT_EQ(list.toggles, 3);
    EXPECT_TRUE(list.opened.isEmpty()) << list.opened.join(QLatin1Char(',')).toStdString();
}
