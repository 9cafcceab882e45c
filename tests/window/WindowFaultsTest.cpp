// Faults a staff member met within minutes in the main window: the focus
// leaving the open palette, the atlas scrolling into empty space, the
// toolbar's search field drawn over its buttons, the sidebar losing its
// current row, the comments count missing in the icon strip, and the focus
// jumping into text fields the user did not choose.
#include "Await.h"
#include "Fixtures.h"
#include "WindowFixture.h"
#include "TestSession.h"
#include "StubServer.h"
#include "window/AtlasView.h"
#include "window/CommandPalette.h"
#include "window/DashboardView.h"
#include "window/HeaderBar.h"
#include "window/LayoutPrefsModel.h"
#include "window/Overlays.h"
#include "window/SearchField.h"
#include "window/Sidebar.h"
#include "window/SidebarState.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

using namespace Window;
using namespace TestSupport;

namespace {

// Sends synthetic keys and clicks to the widgets of the staff window and checks where the focus,
// the selection and the geometry end up. Tests on this fixture start from a window opened over a
// stub server and two clients, and their key helper follows the application's focus, so each press
// lands where a user's would. The atlas, toolbar and sidebar badge tests build one widget on its
// own instead, which lets them choose its size freely. The last test also saves pictures of the
// toolbar and of the atlas scrolled to its end.
class WindowFaults : public WindowFixture {
protected:
    void SetUp() override
    {
        stub.makeCurrent();
        session.setClients({makeClient("c1", "Анна", "Петрова"), makeClient("c2", "Борис", "Котов")});
        openWindow();
    }

    void openPalette() { pressCtrlK(QApplication::focusWidget() ? QApplication::focusWidget() : view.get()); }
    // The receiver is looked up again on each call, so a press after a focus change goes to the
    // new widget. Some widget must have the focus.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(QApplication::focusWidget(), k, mods); }
    QLineEdit *toolbarField() const { return view->searchField()->lineEdit(); }
    // Recognises QLineEdit and its subclasses, not multi-line editors. With no focused widget the
    // cast gives null, so the answer is false.
    static bool focusInTextField() { return qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr; }
};

} // namespace

// --- the palette keeps the keyboard ---

TEST_F(WindowFaults, TabAndShiftTabStayInsideTheOpenPalette)
{
    view->setSection(Section::clients);
    openPalette();
    QLineEdit *field = palette()->field();
    // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift, so both keys are sent with and
    // without the modifier. The focus is checked after each press, because a later one could bring
    // it back and hide the escape.
    for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        key(Qt::Key_Tab, mods);
        EXPECT_EQ(QApplication::focusWidget(), field);
        key(Qt::Key_Backtab, mods);
        EXPECT_EQ(QApplication::focusWidget(), field);
    }
    // The arrows still move the palette's own selection, nothing behind it.
    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_FALSE(view->navigation().detailClient.has_value());
    EXPECT_EQ(palette()->selected(), 2);
    // Typed into whatever has the focus, not into the palette's field directly, so the query check
    // also shows that the arrows left the keyboard there.
    typeText(QApplication::focusWidget(), QStringLiteral("анна"));
    EXPECT_EQ(palette()->query(), QStringLiteral("анна"));
    key(Qt::Key_Escape);
    EXPECT_FALSE(view->navigation().paletteOpen);
}

// --- the atlas ends with its last tiles ---

TEST(AtlasPage, EndsTwentyFourPointsBelowTheLastTile)
{
    for (const QSize size : {QSize(1200, 900), QSize(600, 700)}) {
        AtlasView atlas([](Section) {});
        atlas.resize(size);
        atlas.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&atlas, TestSupport::deadlineMs()));
        QCoreApplication::processEvents();
        QWidget *page = atlas.scrollArea()->widget();
        int lastBottom = 0;
        // Tiles sit inside grids, so each bottom edge is mapped to the page's coordinates before
        // the lowest is taken. If no tile is found, the value stays 0 and the assertion below
        // stops the test.
        for (QWidget *grid : atlas.grids())
            for (QWidget *tile : grid->findChildren<QWidget *>(QStringLiteral("atlasTile")))
                lastBottom = std::max(lastBottom, tile->mapTo(page, QPoint(0, tile->height())).y());
        ASSERT_GT(lastBottom, 0);
        const int viewportH = atlas.scrollArea()->viewport()->height();
        // A page may be as tall as the viewport when the tiles do not fill it; otherwise it may
        // end 24 pixels below them, with one to spare. With a viewport of 900, tiles ending at 500
        // allow a page of 900, and tiles ending at 1000 allow 1025.
        EXPECT_LE(page->height(), std::max(viewportH, lastBottom + 24 + 1)) << size.width();
        QScrollBar *bar = atlas.scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        const int visibleBottom = bar->value() + viewportH;
        // The same limit seen from the scrolled end. Tiles ending at 1000 on a page of 1024 scroll
        // to 124 in a viewport of 900, leaving a gap of 24. Tiles ending at 500 cannot scroll, and
        // their gap of 400 is accepted.
        EXPECT_LE(visibleBottom - lastBottom, std::max(24 + 1, viewportH - lastBottom)) << size.width();
    }
}

// --- the toolbar at narrow widths ---

TEST(ToolbarWidths, TheSearchFieldNeverCoversAButtonNorLeavesTheBar)
{
    for (const QStringList &layout :
         {LayoutPrefs::defaultHeaderLayout(),
          QStringList{sectionTitle(Section::payments), sectionTitle(Section::comments), LayoutPrefs::kSearchToken,
                      sectionTitle(Section::clients), sectionTitle(Section::pulse), sectionTitle(Section::inbox)}}) {
        for (int width : {1200, 640, 420, 330}) {
            HeaderBar bar;
            bar.resize(width, HeaderBar::kHeight);
            bar.setTokens(layout, Section::payments, false);
            bar.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, TestSupport::deadlineMs()));
            const QRect field = bar.searchField()->geometry();
            EXPECT_TRUE(bar.rect().contains(field)) << width;
            // Without a least width, a field squeezed to almost nothing would pass the overlap
            // checks.
            EXPECT_GE(field.width(), 100) << width;
            // Only direct children share the bar's coordinates; the geometry of deeper ones is
            // relative to their own parents. Hidden children are skipped, so a bar may drop
            // buttons that do not fit.
            for (QWidget *w : bar.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
                if (w == bar.searchField() || !w->isVisible())
                    continue;
                EXPECT_FALSE(w->geometry().intersects(field)) << width << " " << w->metaObject()->className();
                EXPECT_TRUE(bar.rect().contains(w->geometry())) << width << " " << w->metaObject()->className();
            }
        }
    }
}

TEST_F(WindowFaults, TheWindowHasASensibleMinimumSize)
{
    // Takes the larger width and the larger height of the two, as either the layout's hint or an
    // explicit minimum may set the limit.
    const QSize min = view->minimumSizeHint().expandedTo(view->minimumSize());
    EXPECT_EQ(min, QSize(480, 360));
}

// --- the sidebar always shows the current section ---

TEST_F(WindowFaults, TheSidebarKeepsTheCurrentRowSelected)
{
    view->setSection(Section::clients);
    QListWidget *list = view->sidebar()->list();
    // Returns the whole selection, so both an empty one and a second selected row fail the
    // comparisons.
    auto selectedTitles = [&] {
        QStringList out;
        for (QListWidgetItem *item : list->selectedItems())
            out << item->toolTip();
        return out;
    };
    ASSERT_EQ(selectedTitles(), QStringList{sectionTitle(Section::clients)});
    const QRect last = list->visualItemRect(list->item(list->count() - 1));
    // Makes sure that the next click, 5 pixels above the viewport's bottom, hits empty space and
    // not the last row.
    ASSERT_LT(last.bottom() + 10, list->viewport()->height());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(40, list->viewport()->height() - 5));
    EXPECT_EQ(selectedTitles(), QStringList{sectionTitle(Section::clients)});
    const QRect current = view->sidebar()->rowRect(Section::clients);
    // In list views that allow it, Ctrl+click toggles a row, which would deselect the current one.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, current.center());
    EXPECT_EQ(selectedTitles(), QStringList{sectionTitle(Section::clients)});
    EXPECT_EQ(view->section(), Section::clients);
    // A Ctrl+click on another row moves there like a plain click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      view->sidebar()->rowRect(Section::atlas).center());
    EXPECT_EQ(view->section(), Section::atlas);
    EXPECT_EQ(selectedTitles(), QStringList{sectionTitle(Section::atlas)});
}

// --- the comments count in the icon strip ---

TEST(SidebarBadge, DependsOnlyOnTheWidth)
{
    SidebarState state;
    state.measured(100); // starts compact
    ASSERT_TRUE(state.compact);
    EXPECT_TRUE(state.showsCommentsBadge(7));

    Sidebar sidebar;
    sidebar.resize(100, 700);
    sidebar.setCompact(true);
    sidebar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sidebar, TestSupport::deadlineMs()));
    const QRect row = sidebar.rowRect(Section::comments);
    ASSERT_TRUE(row.isValid());
    auto grabRow = [&] {
        sidebar.list()->viewport()->repaint();
        return sidebar.list()->viewport()->grab(row).toImage();
    };
    // The count is 7 both times and only the flag differs, so a change in the row's pixels comes
    // from the flag.
    sidebar.setCommentsBadge(7, false);
    const QImage without = grabRow();
    sidebar.setCommentsBadge(7, true);
    const QImage with = grabRow();
    EXPECT_NE(with, without);
}

// --- the focus stays where the user put it ---

TEST_F(WindowFaults, EscapeFromThePaletteReturnsTheFocusUnchanged)
{
    toolbarField()->setFocus(Qt::MouseFocusReason);
    typeText(toolbarField(), QStringLiteral("анна"));
    // Puts the cursor between the two middle letters. The key typed later then tells the outcomes
    // apart: a selected text would be replaced by "b", and a cursor moved to the end would give
    // "аннаb".
    toolbarField()->setCursorPosition(2);
    openPalette();
    key(Qt::Key_Escape);
    ASSERT_FALSE(view->navigation().paletteOpen);
    EXPECT_EQ(QApplication::focusWidget(), toolbarField());
    EXPECT_FALSE(toolbarField()->hasSelectedText());
    EXPECT_EQ(toolbarField()->cursorPosition(), 2);
    key(Qt::Key_B);
    EXPECT_EQ(toolbarField()->text(), QStringLiteral("анbна"));

    // Opened with no field focused, it leaves none focused.
    view->setFocus(Qt::OtherFocusReason);
    openPalette();
    key(Qt::Key_Escape);
    EXPECT_FALSE(focusInTextField());
}

TEST_F(WindowFaults, NavigationLeavesTheTextFieldsAlone)
{
    // A tile of the atlas switches the section.
    view->setSection(Section::atlas);
    auto *atlas = view->sectionWidget(Section::atlas)->findChild<AtlasView *>();
    // findChild looks at descendants only, so the section widget is tried itself in case it is the
    // atlas.
    if (!atlas)
        atlas = qobject_cast<AtlasView *>(view->sectionWidget(Section::atlas));
    ASSERT_NE(atlas, nullptr);
    // value() gives null when the list is too short, which the assertion catches.
    AtlasTile *tile = atlas->sectionTiles().value(1);
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    ASSERT_NE(view->section(), Section::atlas);
    EXPECT_FALSE(focusInTextField());

    // A client card opened from the clients table.
    view->setSection(Section::clients);
    auto *table = view->sectionWidget(Section::clients)->findChild<QAbstractItemView *>();
    ASSERT_NE(table, nullptr);
    table->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(table->hasFocus());
    view->openClient(makeClient("c1", "Анна", "Петрова"));
    ASSERT_TRUE(view->navigation().detailClient.has_value());
    EXPECT_FALSE(focusInTextField());

    // A palette choice of another section from a section's own field.
    view->clientBack();
    // The palette's own field holds the focus here and gives it up when the choice closes the
    // palette; the focus must not pass to another text field.
    openPalette();
    typeText(QApplication::focusWidget(), QStringLiteral("атлас"));
    key(Qt::Key_Return);
    ASSERT_EQ(view->section(), Section::atlas);
    EXPECT_FALSE(focusInTextField());
}

// --- pictures: the toolbar wide and narrow, the atlas scrolled to its end ---

TEST_F(WindowFaults, ToolbarAndAtlasEndScreenshots)
{
    QDir dir(QStringLiteral(LUMERA_SCREENSHOT_DIR));
    ASSERT_TRUE(dir.mkpath(QStringLiteral(".")));
    auto settle = [] {
        // Handling one event can post others, such as layout requests, so several passes are made
        // before anything is measured or grabbed.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    };
    for (const QSize size : {QSize(1440, 900), QSize(640, 900)}) {
        const QString suffix = QString::number(size.width());
        view->resize(size);
        view->setSection(Section::atlas);
        settle();
        // A minimum size could keep the window wider than asked, and the pictures would then carry
        // the wrong width in their names.
        ASSERT_EQ(view->width(), size.width());
        EXPECT_TRUE(view->headerBar()->grab().save(dir.filePath(QStringLiteral("toolbar-") + suffix + ".png")));
        auto *atlas = view->sectionWidget(Section::atlas)->findChild<AtlasView *>();
        if (!atlas)
            atlas = qobject_cast<AtlasView *>(view->sectionWidget(Section::atlas));
        ASSERT_NE(atlas, nullptr);
        QScrollBar *bar = atlas->scrollArea()->verticalScrollBar();
        // The bar's range follows the layout, so its maximum is read only after the resize has
        // settled.
        bar->setValue(bar->maximum());
        settle();
        EXPECT_TRUE(view->grab().save(dir.filePath(QStringLiteral("atlas-end-") + suffix + ".png")));
    }
}
