// The main window as a user drives it: keyboard, sidebar, toolbar, search,
// overlay pages, sheets and the error banner.
#include "Await.h"
#include "TestSession.h"
#include "Fixtures.h"
#include "inbox/InboxView.h"
#include "inbox/ThreadListModel.h"
#include "ui/Buttons.h"
#include "window/DashboardView.h"
#include "window/HeaderBar.h"
#include "window/HeaderLayoutEditor.h"
#include "window/Overlays.h"
#include "window/SearchField.h"
#include "window/Sidebar.h"
#include "window/WebLinks.h"
#include "platform/ExternalUrl.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Window;
using namespace TestSupport;

namespace {

// Stands in for the preferences server. A load returns whatever the test put in answer, and a save
// is appended to patches instead of being sent. Neither coroutine awaits anything, and a QCoro
// task starts running when it is called, so a patch is recorded by the time patchPreferences
// returns to its caller.
class RecordingBackend : public PreferencesBackend {
public:
    // Left empty it holds no stored layout, so the window keeps the order it has from the
    // defaults.
    QJsonObject answer;
    // Bodies in order of arrival: last() is the newest save, and an empty list proves that nothing
    // was saved.
    QList<QJsonObject> patches;
    QCoro::Task<QJsonObject> getPreferences(QString) override { co_return answer; }
    QCoro::Task<void> patchPreferences(QJsonObject body, QString) override
    {
        patches << body;
        co_return;
    }
};

// GoogleTest builds a new fixture object per test, so session, defaults, backend and window start
// fresh and no layout or selection leaks from one test into the next.
class DashboardFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        backend = std::make_shared<RecordingBackend>();
        DashboardOptions options;
        // The window gets the bare address of the fixture's defaults but shares ownership of the
        // backend. The test keeps its own handle on both, to read back what the window stored and
        // sent.
        options.defaults = &defaults;
        options.backend = backend;
        view = std::make_unique<DashboardView>(session, options);
        view->resize(1280, 800);
        view->show();
        view->activateWindow();
        // Mouse and focus checks need a window that is really on screen. A fatal failure in SetUp
        // also skips the test body, so no test runs against a window that was not exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), TestSupport::deadlineMs()));
        // Handles the events still queued from showing and activating, so the first step of a test
        // starts from a settled window.
        QApplication::processEvents();
    }

    void clickSidebar(Section s)
    {
        // An item view takes its mouse events on the viewport, not on the list widget itself, so
        // the click is sent there and the row's centre is used as a viewport position.
        QListWidget *list = view->sidebar()->list();
        const QRect r = view->sidebar()->rowRect(s);
        // Stops a click at a meaningless point when the section has no row. The assertion leaves
        // just this helper: the calling test is marked failed but goes on.
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Gives the same name whatever the id, so tests tell clients apart by id and can expect one
    // fixed title on the card.
    Models::AdminClient client(const QString &id)
    {
        Models::AdminClient c;
        c.id = id;
        c.firstName = QStringLiteral("Мария");
        c.lastName = QStringLiteral("Иванова");
        return c;
    }

    // Declaration order matters here. Members are destroyed from the bottom up, so the window goes
    // first, while the defaults it points to and the session it was built on still exist. The
    // session reference is bound from ts and has to stay below it.
    TestSession ts;
    Session &session = ts.session();
    MemoryDefaults defaults;
    std::shared_ptr<RecordingBackend> backend;
    std::unique_ptr<DashboardView> view;
};

} // namespace

// With empty defaults and an empty server answer, the values checked here are the built-in ones
// that the other tests start from.
TEST_F(DashboardFixture, FreshWindow)
{
    EXPECT_EQ(view->section(), Section::payments);
    EXPECT_EQ(view->sidebar()->sectionOrder(), defaultSectionOrder());
    // Tests address header buttons by position in this list: 0 is "Оплаты", 1 is "Комментарии" and
    // 3 is "Пульс". A change to the default layout shifts those indexes.
    EXPECT_EQ(view->layoutPrefs().headerLayout(),
              (QStringList{"Оплаты", "Комментарии", "Клиенты", "Пульс", "search"}));
    EXPECT_EQ(view->navigation().overlayPage(), OverlayPage::none);
    EXPECT_FALSE(view->sheetHost()->isVisible());
    EXPECT_FALSE(view->paletteSlot()->isVisible());
    EXPECT_FALSE(view->errorBanner()->isVisible());
    ASSERT_NE(view->sectionWidget(Section::payments), nullptr);
    EXPECT_TRUE(view->sectionWidget(Section::payments)->isVisible());
    EXPECT_EQ(view->state().payments.payLayoutRaw(), QStringLiteral("nameFirst"));
    EXPECT_FALSE(view->state().sales.statsExpanded());
}

TEST_F(DashboardFixture, CtrlKTogglesThePaletteAlsoFromTheSearchField)
{
    // The same key opens and then closes. Both the navigation flag and the widget are checked,
    // because the flag could change without the slot following it.
    QTest::keyClick(view.get(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(view->navigation().paletteOpen);
    EXPECT_TRUE(view->paletteSlot()->isVisible());
    QTest::keyClick(view.get(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(view->navigation().paletteOpen);
    EXPECT_FALSE(view->paletteSlot()->isVisible());

    QLineEdit *edit = view->searchField()->lineEdit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("anna"));
    // In a line edit Ctrl+K deletes from the cursor to the end of the line. From position 0 that
    // would wipe out "anna", so unchanged text proves the window got the key first. With the
    // cursor at the end nothing would be deleted either way.
    edit->setCursorPosition(0);
    QTest::keyClick(edit, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(view->paletteSlot()->isVisible());
    EXPECT_EQ(edit->text(), QStringLiteral("anna")); // the field did not take the key
    // Escape in the open palette closes it without choosing anything.
    QTest::keyClick(view->paletteSlot(), Qt::Key_Escape);
    EXPECT_FALSE(view->navigation().paletteOpen);
}

TEST_F(DashboardFixture, SidebarSwitchesSectionsAndKeepsVisitedViewsAlive)
{
    // A QPointer turns null when its widget is deleted, so the checks further down can tell a view
    // that was kept from one that was destroyed on leaving the section.
    QPointer<QWidget> payments = view->sectionWidget(Section::payments);
    ASSERT_TRUE(payments);
    EXPECT_EQ(view->sectionWidget(Section::clients), nullptr); // not created before its first visit

    clickSidebar(Section::clients);
    EXPECT_EQ(view->section(), Section::clients);
    QPointer<QWidget> clients = view->sectionWidget(Section::clients);
    ASSERT_TRUE(clients);
    EXPECT_TRUE(clients->isVisible());
    EXPECT_FALSE(payments->isVisible());

    // Goes through a third section before returning, so that the clients view has been left for
    // two switches and still has to be alive.
    clickSidebar(Section::atlas);
    clickSidebar(Section::payments);
    EXPECT_EQ(view->section(), Section::payments);
    // The same address as before, with the QPointer still set, means the view was shown again and
    // not rebuilt.
    EXPECT_EQ(view->sectionWidget(Section::payments), payments.data());
    EXPECT_EQ(view->sectionWidget(Section::clients), clients.data());
    ASSERT_TRUE(payments && clients);
    EXPECT_TRUE(payments->isVisible());
    EXPECT_FALSE(clients->isVisible());
    EXPECT_EQ(view->navigation().visitedSections,
              (QSet<Section>{Section::payments, Section::clients, Section::atlas}));
}

TEST_F(DashboardFixture, ChoosingTheCurrentSectionLeavesAnOverlayOpen)
{
    view->openClient(client("c1"));
    ASSERT_TRUE(view->overlayPageWidget());
    // An overlay page takes the place of the sections without changing section(), which is why
    // payments still counts as the current one in the next click.
    EXPECT_FALSE(view->sectionStack()->isVisible());
    clickSidebar(Section::payments);
    EXPECT_EQ(view->navigation().overlayPage(), OverlayPage::client);
    // A section other than the current one is a real switch, so the overlay closes and the
    // sections come back.
    clickSidebar(Section::deals);
    EXPECT_EQ(view->navigation().overlayPage(), OverlayPage::none);
    EXPECT_TRUE(view->sectionStack()->isVisible());
}

TEST_F(DashboardFixture, ErrorBannerShowsSessionError)
{
    session.setError(QStringLiteral("Ошибка сервера (500)"));
    EXPECT_TRUE(view->errorBanner()->isVisible());
    EXPECT_EQ(view->errorBanner()->message(), QStringLiteral("Ошибка сервера (500)"));
    // Over any overlay page as well.
    view->openClient(client("c1"));
    EXPECT_TRUE(view->errorBanner()->isVisible());
    // An empty string is still an error and keeps the banner up. The session has to be set to
    // nullopt to take it down.
    session.setError(QString());
    EXPECT_TRUE(view->errorBanner()->isVisible()); // the symbol alone
    session.setError(std::nullopt);
    EXPECT_FALSE(view->errorBanner()->isVisible());
}

TEST_F(DashboardFixture, AnAddressTheDesktopCouldNotOpenIsSaidOnTheBanner)
{
    QList<QUrl> asked;
    // The opener holds a reference to the local list, so it has to be replaced before this test
    // returns. Returning false plays a desktop that could not open the address.
    Platform::setExternalOpener([&](const QUrl &url) {
        asked << url;
        return false;
    });
    // An address refused before the desktop is asked says nothing.
    EXPECT_FALSE(Platform::openExternal(QUrl(QStringLiteral("javascript:alert(1)"))));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(view->errorBanner()->isVisible());
    // A directory link pressed: the desktop has no browser.
    EXPECT_FALSE(openAdminPage(QStringLiteral("/admin/settings")));
    // The count of one shows that the admin address got past the check that stopped the javascript
    // one, and that the failure came from the opener itself.
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(view->errorBanner()->isVisible());
    EXPECT_EQ(view->errorBanner()->message(), Platform::kOpenFailedText);
    // The session's own error takes the banner back.
    EXPECT_FALSE(openAdminPage(QStringLiteral("/admin/settings")));
    session.setError(QStringLiteral("Ошибка сервера (500)"));
    EXPECT_EQ(view->errorBanner()->message(), QStringLiteral("Ошибка сервера (500)"));
    // A window closed after the next one opened (a sign-in again) leaves
    // the new one told; the last window gone, nobody is.
    DashboardOptions options;
    options.defaults = &defaults;
    options.backend = backend;
    // Built while the first window still exists, so the old one is destroyed after the new one is
    // in place. If closing a window dropped the failure notice regardless of who receives it now,
    // the new window would hear nothing.
    auto next = std::make_unique<DashboardView>(session, options);
    view.reset();
    // Clears the server error set above, so the text expected on the new window's banner can come
    // from nothing but the failed opening.
    session.setError(std::nullopt);
    EXPECT_FALSE(openAdminPage(QStringLiteral("/admin/settings")));
    // This window was not shown, so the message is compared and not the banner's visibility.
    EXPECT_EQ(next->errorBanner()->message(), Platform::kOpenFailedText);
    next.reset();
    // With no window left the call still has to return its result and must not reach for a
    // destroyed banner.
    EXPECT_FALSE(openAdminPage(QStringLiteral("/admin/settings")));
    // Removes the opener that refers to the local list. The checks above are EXPECT ones, which do
    // not return early, so a failed one cannot skip this line.
    Platform::setExternalOpener({});
}

TEST_F(DashboardFixture, PendingDialogOpensTheInboxAndReloadsDialogs)
{
    // Puts an overlay in the way first, so the last check proves that the jump to a dialog closes
    // it.
    view->openClient(client("c1"));
    // Setting the id is the whole request. The expectations follow without a wait, so the window
    // has to react within this call.
    session.setPendingOpenThreadId(QStringLiteral("ext:wa:77"));
    EXPECT_EQ(view->section(), Section::inbox);
    EXPECT_EQ(session.selectedThreadId(), QStringLiteral("ext:wa:77"));
    // The window takes the request over: the thread becomes the selected one and the pending id is
    // emptied.
    EXPECT_FALSE(session.pendingOpenThreadId().has_value());
    // The window's reload; the inbox section, shown for the first time, loads as well.
    EXPECT_GE(ts.calls(TestSession::kInboxPath), 1);
    EXPECT_EQ(view->navigation().overlayPage(), OverlayPage::none);
}

TEST_F(DashboardFixture, ClientRequestOpensTheCardAndIsReset)
{
    session.setOpenClient(client("c9"));
    EXPECT_EQ(view->navigation().detailClient->id, "c9");
    // The request is emptied once the card is open, while the window's own navigation keeps the
    // client.
    EXPECT_FALSE(session.openClient().has_value());
    ASSERT_TRUE(view->overlayPageWidget());
    // The title joins the first and last name that the fixture's client() fills in.
    EXPECT_EQ(view->overlayPageWidget()->findChild<QLabel *>("overlayTitle")->text(),
              QStringLiteral("Мария Иванова"));
}

TEST_F(DashboardFixture, OverlayBackButtonClosesThePage)
{
    view->openClient(client("c1"));
    // Opens the deal from the client's card, which leaves two pages to go back through: deal, then
    // client, then none.
    view->clientOpenDeal(QStringLiteral("d-42"));
    ASSERT_EQ(view->navigation().overlayPage(), OverlayPage::deal);
    auto *back = view->overlayPageWidget()->findChild<Ui::IconButton *>("backButton");
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    // The result is waited for, since the page may still be changing when the click returns.
    ASSERT_TRUE(spinUntil([&] { return view->navigation().overlayPage() == OverlayPage::client; }));
    // Looked up again because the button found before belonged to the deal page, which is no
    // longer the current one.
    back = view->overlayPageWidget()->findChild<Ui::IconButton *>("backButton");
    QTest::mouseClick(back, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return view->navigation().overlayPage() == OverlayPage::none; }));
    EXPECT_TRUE(view->sectionStack()->isVisible());
}

TEST_F(DashboardFixture, SearchFieldEditsTheSharedQueryAndReturnSearchesClients)
{
    QLineEdit *edit = view->searchField()->lineEdit();
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("Поиск: клиент, телефон, оплата…"));
    // Return in an empty field outside the inbox reloads the full list.
    QTest::keyClick(edit, Qt::Key_Return);
    // The start section was payments, so Return switched the section as well as loading the list.
    EXPECT_EQ(view->section(), Section::clients);
    EXPECT_EQ(ts.clientReloads(), 1);
    // Leaves clients again, so the next Return has a switch to make and the reload count can show
    // that typing did not cause one.
    view->setSection(Section::payments);
    QTest::keyClicks(edit, QStringLiteral("79"));
    EXPECT_EQ(session.clientQuery(), QStringLiteral("79"));
    EXPECT_EQ(ts.clientReloads(), 1); // typing alone loads nothing
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(view->section(), Section::clients);
    EXPECT_EQ(ts.clientReloads(), 2);

    // The inbox shows and filters by the same text.
    view->setSection(Section::inbox);
    auto *inbox = qobject_cast<Inbox::InboxView *>(view->sectionWidget(Section::inbox));
    ASSERT_NE(inbox, nullptr);
    // The list the inbox asked for on showing (the stub has none) comes first.
    ASSERT_TRUE(spinUntil([&] { return !session.loading(); }));
    waitUntilIdle();
    // Set only once loading is over: the empty list from that load, arriving later, would replace
    // these two threads and every row count below would be wrong.
    session.setThreads({makeThread(QStringLiteral("t1"), QStringLiteral("Anna"), QStringLiteral("привет")),
                        makeThread(QStringLiteral("t9"), QStringLiteral("Вера"), QStringLiteral("79 рублей"))});
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("Поиск по диалогам…"));
    EXPECT_EQ(edit->text(), QStringLiteral("79"));
    // "79" is found in the snippet "79 рублей" of t9, while neither "Anna" nor "привет" contains
    // it, so one of the two rows is left.
    EXPECT_EQ(inbox->model().rowCount(), 1);
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("anna"));
    EXPECT_EQ(session.clientQuery(), QStringLiteral("anna"));
    // The text is in lower case and the name is "Anna", so this one row also shows that the filter
    // ignores case.
    EXPECT_EQ(inbox->model().rowCount(), 1);
    // Counted just before the key, so the comparison covers this Return alone. In the inbox the
    // text already filters the list, and Return neither reloads clients nor leaves the section.
    const int reloads = ts.clientReloads();
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(view->section(), Section::inbox);
    EXPECT_EQ(ts.clientReloads(), reloads);

    // Changing the section keeps the text, in the field and in the list.
    view->setSection(Section::clients);
    EXPECT_EQ(edit->text(), QStringLiteral("anna"));
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("Поиск: клиент, телефон, оплата…"));
    view->setSection(Section::inbox);
    EXPECT_EQ(session.clientQuery(), QStringLiteral("anna"));
    EXPECT_EQ(edit->text(), QStringLiteral("anna"));
    EXPECT_EQ(inbox->model().rowCount(), 1);

    // A dialog chosen by name that the text shows keeps the text.
    view->setSection(Section::payments);
    // t1 belongs to "Anna" and passes the filter "anna", so there is no reason to touch the text.
    view->paletteChoseThread(QStringLiteral("t1"));
    EXPECT_EQ(view->section(), Section::inbox);
    EXPECT_EQ(session.clientQuery(), QStringLiteral("anna"));
    // One it would hide clears it, so the chosen row shows.
    view->setSection(Section::payments);
    // t9 has "Вера" and "79 рублей", neither of which contains "anna". Left in place, the text
    // would keep the chosen row out of the list.
    view->paletteChoseThread(QStringLiteral("t9"));
    EXPECT_EQ(view->section(), Section::inbox);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(session.clientQuery(), QString());
    EXPECT_EQ(session.selectedThreadId(), QStringLiteral("t9"));
    EXPECT_GE(inbox->model().rowOf(QStringLiteral("t9")), 0);
    // The row is looked up by id in the model and compared with the list's current row, so the
    // highlight has to match the session's selection whatever the sort order.
    EXPECT_EQ(inbox->list()->currentIndex().row(), inbox->model().rowOf(QStringLiteral("t9")));

    // The clear button empties the one text everywhere.
    QTest::keyClicks(edit, QStringLiteral("vera"));
    ASSERT_TRUE(view->searchField()->clearButton()->isVisible());
    QTest::mouseClick(view->searchField()->clearButton(), Qt::LeftButton);
    EXPECT_EQ(session.clientQuery(), QString());
    // Both threads are back, so the filter itself was lifted and not just the text in the field.
    EXPECT_EQ(inbox->model().rowCount(), 2);
}

TEST_F(DashboardFixture, HeaderButtonsSwitchSectionsExceptInEditMode)
{
    HeaderBar *bar = view->headerBar();
    // Index 3 in the default header layout, where the fixture's window starts.
    QWidget *pulse = bar->tokenWidget(3); // "Пульс"
    ASSERT_NE(pulse, nullptr);
    QTest::mouseClick(pulse, Qt::LeftButton);
    EXPECT_EQ(view->section(), Section::pulse);

    view->setHeaderEditMode(true);
    // In edit mode the same click that would open payments has to leave the section alone, so that
    // arranging buttons does not navigate.
    QTest::mouseClick(bar->tokenWidget(0), Qt::LeftButton); // "Оплаты"
    EXPECT_EQ(view->section(), Section::pulse);
    EXPECT_EQ(bar->modeButton()->toolTip(), QStringLiteral("Готово"));

    QTest::mouseClick(bar->modeButton(), Qt::LeftButton);
    EXPECT_FALSE(view->headerState().headerEditMode);
    // The patch is waited for because the save may go out after the click has returned.
    ASSERT_TRUE(spinUntil([&] { return !backend->patches.isEmpty(); })); // done saves
    // Repeats the click that was ignored in edit mode. Now it switches, which shows that leaving
    // the mode gave the buttons their action back.
    QTest::mouseClick(bar->tokenWidget(0), Qt::LeftButton);
    EXPECT_EQ(view->section(), Section::payments);
}

TEST_F(DashboardFixture, LongPressStartsEditMode)
{
    // Button 1 is "Комментарии". A press taken for a click would move away from payments, so the
    // unchanged section at the end means something.
    QWidget *token = view->headerBar()->tokenWidget(1);
    QTest::mousePress(token, Qt::LeftButton);
    // The button stays pressed while events are handled, until the hold is long enough to start
    // the mode. Releasing earlier would make this an ordinary click.
    ASSERT_TRUE(spinUntil([&] { return view->headerState().headerEditMode; }));
    QTest::mouseRelease(token, Qt::LeftButton);
    EXPECT_EQ(view->section(), Section::payments); // the long press is no click
}

TEST_F(DashboardFixture, EditorAddsAndRemovesHeaderButtonsAndSaves)
{
    view->setLayoutConfigOpen(true);
    HeaderLayoutEditor *editor = view->layoutEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    // One row per entry of the default layout: four sections and "search".
    EXPECT_EQ(editor->list()->count(), 5);
    const QList<QAction *> offered = editor->addSectionMenu()->actions();
    // The menu offers the sections that are not in the header yet: 12 now, and 11 after one of
    // them is added.
    ASSERT_EQ(offered.size(), 12);
    offered.first()->trigger(); // "Общение"
    ASSERT_TRUE(spinUntil([&] { return view->layoutPrefs().headerLayout().size() == 6; }));
    EXPECT_EQ(view->layoutPrefs().headerLayout().last(), QStringLiteral("Общение"));
    // The local copy is one comma-joined string in header order, with the new button at the end.
    EXPECT_EQ(defaults.string(LayoutPrefs::kHeaderButtonsKey),
              QStringLiteral("Оплаты,Комментарии,Клиенты,Пульс,search,Общение"));
    // Asks the menu for its actions afresh, since the list taken before still describes the choice
    // before the addition.
    EXPECT_EQ(editor->addSectionMenu()->actions().size(), 11);

    QTest::mouseClick(editor->addGapButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return view->layoutPrefs().headerLayout().last() == QLatin1String("gap"); }));

    // Remove the first row ("Оплаты"); the "search" row has no remove button.
    // Counted on the rows the list shows: the rows of the list before the
    // rebuild are released by the view and deleted only later.
    int removes = 0;
    for (int i = 0; i < editor->list()->count(); ++i)
        removes += editor->list()->itemWidget(editor->list()->item(i))->findChild<Ui::IconButton *>("removeToken") ? 1 : 0;
    // Five rows at the start, plus "Общение" and the gap, make seven. One of them is "search", so
    // six can be removed.
    EXPECT_EQ(editor->list()->count(), 7);
    EXPECT_EQ(removes, 6);
    QWidget *firstRow = editor->list()->itemWidget(editor->list()->item(0));
    QTest::mouseClick(firstRow->findChild<Ui::IconButton *>("removeToken"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return view->layoutPrefs().headerLayout().first() != QStringLiteral("Оплаты"); }));
    // Three edits were made: a section added, a gap added and a row removed. Waiting for three
    // patches makes last() the body sent for the removal and not an earlier one.
    ASSERT_TRUE(spinUntil([&] { return backend->patches.size() >= 3; }));
    // The saved layout sits under "mac" as an array. With "Оплаты" gone, the second default button
    // has moved to the front.
    EXPECT_EQ(backend->patches.last()["mac"].toObject()["headerButtons"].toArray().first().toString(),
              QStringLiteral("Комментарии"));
    // Hiding the editor itself has to reset the flag in the header state, or the window would go
    // on believing it is open.
    editor->hide();
    EXPECT_FALSE(view->headerState().layoutConfigOpen);
}

TEST_F(DashboardFixture, SheetsShowAndCloseWithTheirField)
{
    Models::AdminPayment payment;
    payment.id = QStringLiteral("p1");
    payment.clientName = QStringLiteral("Ольга");
    payment.currency = QStringLiteral("RUB");
    payment.amount = 4900;
    view->showPayment(payment);
    EXPECT_TRUE(view->sheetHost()->isVisible());
    // The key joins the kind of sheet with the record's id, so it tells which payment is on show.
    EXPECT_EQ(view->sheetHost()->currentKey(), QStringLiteral("payment:p1"));
    // Escape has to clear the navigation field as well as hide the host, because the field is what
    // says that a sheet is open.
    QTest::keyClick(view->sheetHost(), Qt::Key_Escape);
    EXPECT_FALSE(view->navigation().paymentDetail.has_value());
    EXPECT_FALSE(view->sheetHost()->isVisible());

    view->showNyufa({QStringLiteral("n1"), QStringLiteral("Робот: статус")});
    // The second way out of a sheet is its own button, which has to clear its field just as Escape
    // does.
    auto *done = view->sheetHost()->content()->findChild<QAbstractButton *>("sheetDone");
    ASSERT_NE(done, nullptr);
    QTest::mouseClick(done, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !view->navigation().nyufaDetail.has_value(); }));
    EXPECT_FALSE(view->sheetHost()->isVisible());
}

TEST_F(DashboardFixture, EscapeClosesASheetWhoseFocusedControlWentAway)
{
    Models::AdminPayment payment;
    payment.id = QStringLiteral("p2");
    payment.clientName = QStringLiteral("Ольга");
    payment.currency = QStringLiteral("RUB");
    // QApplication reports a focus widget for the active window, so the wait for the button's
    // focus below depends on this.
    view->activateWindow();
    view->showPayment(payment);
    ASSERT_TRUE(view->sheetHost()->isVisible());
    // A control of the sheet has the keyboard, then goes away as a run's
    // button does when the run starts; Qt hands the focus on elsewhere.
    auto *run = new QPushButton(QStringLiteral("Разобрать на компе"), view->sheetHost()->content());
    run->show();
    run->setFocus();
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == run; }));
    run->hide();
    QApplication::processEvents();
    // The focus may now be on another widget or on none. The key goes to whatever holds it, or
    // else to the window, as a real key press would, and the sheet must close in either case.
    QWidget *focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : view.get(), Qt::Key_Escape);
    EXPECT_FALSE(view->navigation().paymentDetail.has_value());
    EXPECT_FALSE(view->sheetHost()->isVisible());
}

TEST_F(DashboardFixture, CachedPrefsApplyWhenShownAndServerCopyWins)
{
    DashboardOptions options;
    // Declared before the window that gets its address, so it outlives that window at the end of
    // the test.
    MemoryDefaults stored;
    // Names just two sections. The window puts them first, and the check below looks at those two
    // places and leaves the rest open.
    stored.setValue(LayoutPrefs::kSidebarOrderKey, QStringLiteral("Атлас,Ещё"));
    stored.setValue(LayoutPrefs::kHeaderButtonsKey, QStringLiteral("Пульс"));
    auto server = std::make_shared<RecordingBackend>();
    // The answer carries header buttons and no sidebar order, so the header ends up with the
    // server's value while the sidebar stays with the cached one.
    server->answer = QJsonDocument::fromJson(R"({"mac": {"headerButtons": ["Курсы", "search", "gap"]}})").object();
    options.defaults = &stored;
    options.backend = server;
    DashboardView other(session, options);
    EXPECT_EQ(other.sidebar()->sectionOrder(), defaultSectionOrder()); // nothing until shown
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, TestSupport::deadlineMs()));
    EXPECT_EQ(other.sidebar()->sectionOrder().mid(0, 2), (QList<Section>{Section::atlas, Section::more}));
    // The cached "Пульс" may be in place first. The server's layout arrives after showing, so its
    // first button is waited for.
    ASSERT_TRUE(spinUntil([&] { return other.layoutPrefs().headerLayout().first() == QStringLiteral("Курсы"); }));
    // The server's layout is also written over the cached one, so the next start begins with it.
    EXPECT_EQ(stored.string(LayoutPrefs::kHeaderButtonsKey), QStringLiteral("Курсы,search,gap"));
    // Taking over the server's copy is not an edit. Sending it back would make each start of the
    // window write to the server.
    EXPECT_TRUE(server->patches.isEmpty());
}

TEST_F(DashboardFixture, SidebarReorderIsSaved)
{
    // First direction: a change in the preferences has to reach the sidebar.
    view->layoutPrefs().setSectionOrder(LayoutPrefs::completeOrder({Section::robots}));
    EXPECT_EQ(view->sidebar()->sectionOrder().first(), Section::robots);
    // Other direction: the signal is emitted by hand in place of a drag, and the new order has to
    // reach both the local defaults and the backend.
    emit view->sidebar()->orderEdited(LayoutPrefs::completeOrder({Section::funnel}));
    // The order is stored as section titles joined by commas, so the part before the first comma
    // names the section on top.
    EXPECT_EQ(defaults.string(LayoutPrefs::kSidebarOrderKey).section(',', 0, 0), QStringLiteral("Воронка"));
    ASSERT_TRUE(spinUntil([&] { return !backend->patches.isEmpty(); }));
}

TEST_F(DashboardFixture, CollapseAndExpandFollowTheMeasuredWidth)
{
    auto *collapse = view->sidebar()->findChild<Ui::IconButton *>("collapseButton");
    ASSERT_NE(collapse, nullptr);
    QTest::mouseClick(collapse, Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return view->sidebar()->isCompact(); }));
    EXPECT_EQ(view->sidebar()->width(), 52);
    // The fallback passed here is false, so the check passes only if the collapse really stored
    // true.
    EXPECT_TRUE(defaults.boolean(LayoutPrefs::kSidebarCompactPrefKey, false));

    // In the inbox, expanding the sidebar changes its width for the moment and must not overwrite
    // the stored choice, so the value from the collapse stays true.
    view->setSection(Section::inbox);
    view->expandSidebar(true);
    ASSERT_TRUE(spinUntil([&] { return !view->sidebar()->isCompact(); }));
    EXPECT_GE(view->sidebar()->width(), 195);
    EXPECT_TRUE(defaults.boolean(LayoutPrefs::kSidebarCompactPrefKey, false)); // unchanged in the inbox
}

TEST_F(DashboardFixture, CommentsBadgeFollowsTheCount)
{
    ts.setUnreadComments(7);
    QListWidget *list = view->sidebar()->list();
    QListWidgetItem *comments = nullptr;
    for (int i = 0; i < list->count(); ++i) {
        // Rows are recognised by their tooltip, since their position depends on the section order.
        if (list->item(i)->toolTip() == QStringLiteral("Комментарии"))
            comments = list->item(i);
    }
    ASSERT_NE(comments, nullptr);
    EXPECT_EQ(comments->data(Qt::UserRole + 2).toLongLong(), 7);
    ts.setUnreadComments(0);
    // A count of zero removes the value instead of storing 0, which leaves the row without a badge
    // number.
    EXPECT_FALSE(comments->data(Qt::UserRole + 2).isValid());
}

TEST_F(DashboardFixture, SignOutAndUpdateButtons)
{
    auto *logout = view->sidebar()->findChild<Ui::IconButton *>("logoutButton");
    ASSERT_NE(logout, nullptr);
    QTest::mouseClick(logout, Qt::LeftButton);
    // Checked straight after the click, so the token has to be gone when the button's handler
    // returns.
    EXPECT_FALSE(session.token().has_value());
}
TEST_F(DashboardFixture, FocusStaysOffTheSearchFieldWhenAFocusedButtonGoesAway)
{
    QLineEdit *search = view->searchField()->lineEdit();
    view->setSection(Section::payments);
    QWidget *page = view->sectionWidget(Section::payments);
    ASSERT_NE(page, nullptr);
    // Three ways in which a focused button stops being able to hold the focus. Qt may then pass it
    // to another widget, and the search field must not be the one that gets it.
    struct Case {
        const char *name;
        std::function<void(QPushButton *)> away;
    } cases[] = {
        {"disabled while its action runs", [](QPushButton *b) { b->setEnabled(false); }},
        {"hidden by its action", [](QPushButton *b) { b->hide(); }},
        {"deleted with its card", [](QPushButton *b) { delete b; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *button = new QPushButton(QStringLiteral("Обновить"), page);
        button->setFocusPolicy(Qt::StrongFocus);
        button->move(10, 10);
        button->show();
        QTest::mouseClick(button, Qt::LeftButton);
        // Set explicitly, so that the case does not depend on the click having moved the focus.
        button->setFocus(Qt::MouseFocusReason);
        // Without this the case would prove nothing: a button that has no focus gives none away
        // when it goes.
        ASSERT_EQ(QApplication::focusWidget(), button);
        c.away(button);
        QApplication::processEvents();
        EXPECT_NE(QApplication::focusWidget(), search);
        EXPECT_FALSE(search->hasFocus());
        if (QApplication::focusWidget() != nullptr && c.name[0] != 'd')
            delete button;
    }

    // A sheet's own button that closes it.
    Models::AdminPayment payment;
    payment.id = QStringLiteral("p1");
    view->showPayment(payment);
    QWidget *sheet = view->sheetHost()->content();
    ASSERT_NE(sheet, nullptr);
    auto *close = new QPushButton(QStringLiteral("Готово"), sheet);
    close->setFocusPolicy(Qt::StrongFocus);
    close->show();
    // The button holds the focus while the sheet around it closes, the same loss as above but with
    // the whole sheet going away.
    close->setFocus(Qt::MouseFocusReason);
    view->closeSheet();
    QApplication::processEvents();
    EXPECT_FALSE(search->hasFocus());

    // A click still puts the focus there.
    QTest::mouseClick(search, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(search->hasFocus());
}
