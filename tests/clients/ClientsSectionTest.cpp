// The clients section: the table's rows and cells, the favourites and
// deferred switches with the loads they start (the deferred list through the
// real client-list call against the stub), the search label, the hearts, and
// choosing a row to open the client's card.
#include "Await.h"
#include "Fixtures.h"
#include "DashboardWindow.h"
#include "TestSession.h"
#include "StubServer.h"
#include "ui/Buttons.h"
#include "clients/ClientsView.h"
#include "window/DashboardView.h"
#include "window/SearchField.h"
#include "ui/SectionBar.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include "window/Overlays.h"
#include <QTest>
#include <QContextMenuEvent>
#include <gtest/gtest.h>

using namespace Window;
using namespace Clients;
using namespace TestSupport;

// --- pure parts ---

TEST(ClientsTableTest, FavouritesFilterKeepsOrder)
{
    // The favourite ids are given as c, a while the list has a before c, so the result shows that
    // the order comes from the list and not from the ids.
    const QList<Models::AdminClient> all{makeClient("a", "A", "1"), makeClient("b", "B", "2"), makeClient("c", "C", "3")};
    EXPECT_EQ(ClientsTable::visibleClients(all, {"c", "a"}, false), all);
    const QList<Models::AdminClient> favs = ClientsTable::visibleClients(all, {"c", "a"}, true);
    ASSERT_EQ(favs.size(), 2);
    EXPECT_EQ(favs[0].id, "a");
    EXPECT_EQ(favs[1].id, "c");
    EXPECT_TRUE(ClientsTable::visibleClients(all, {}, true).isEmpty());
}

TEST(ClientsTableTest, LtvColumn)
{
    // A missing, zero or negative value shows a dash. A positive one is grouped by thousands, with
    // a non-breaking space both between the groups and before the currency sign, so ordinary
    // spaces in the expected text would not match.
    const std::pair<std::optional<double>, QString> table[] = {
        {std::nullopt, QStringLiteral("—")},
        {0.0, QStringLiteral("—")},
        {-10.0, QStringLiteral("—")},
        {12500.0, QString::fromUtf16(u"12\u00a0500\u00a0₽")},
    };
    for (const auto &[ltv, text] : table) {
        Models::AdminClient c = makeClient("x", "X", "Y");
        c.ltv = ltv;
        EXPECT_EQ(ClientsTable::ltvText(c), text);
    }
}

TEST(ClientsTableTest, ClientEnteredApp)
{
    Models::AdminUnpaidItem entered = makeUnpaid("u1", "A", std::nullopt);
    entered.clientId = QStringLiteral("c1");
    entered.checkinEnteredApp = true;
    Models::AdminUnpaidItem notYet = makeUnpaid("u2", "B", std::nullopt);
    notYet.clientId = QStringLiteral("c2");
    // The client who has not entered comes first, so looking up c1 has to pass over an item of
    // another client. The last two checks cover a client with no unpaid item and a missing client
    // id.
    const QList<Models::AdminUnpaidItem> unpaid{notYet, entered};
    EXPECT_TRUE(ClientsTable::clientEnteredApp(QStringLiteral("c1"), unpaid));
    EXPECT_FALSE(ClientsTable::clientEnteredApp(QStringLiteral("c2"), unpaid));
    EXPECT_FALSE(ClientsTable::clientEnteredApp(QStringLiteral("c3"), unpaid));
    EXPECT_FALSE(ClientsTable::clientEnteredApp(std::nullopt, unpaid));
}

TEST(ClientsTableTest, NameHint)
{
    struct Case {
        std::optional<QString> last;
        std::optional<QString> unick;
        std::optional<QString> email;
        std::optional<QString> hint;
        bool tertiary;
    } cases[] = {
        {std::nullopt, QStringLiteral("mama_anna"), QStringLiteral("x@y.ru"), QStringLiteral("mama_anna"), false},
        {QString(), QString(), QStringLiteral("anna.petrova77@mail.ru"), QString(), false}, // empty nickname still wins
        {std::nullopt, std::nullopt, QStringLiteral("anna.petrova77@mail.ru"), QStringLiteral("Anna.petrova"), false},
        {std::nullopt, std::nullopt, QStringLiteral("79160000000@fake.lumera"), std::nullopt, false},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
        {QStringLiteral("Петрова"), QStringLiteral("mama_anna"), std::nullopt, QStringLiteral("mama_anna"), true},
        {QStringLiteral("Петрова"), std::nullopt, QStringLiteral("anna@mail.ru"), std::nullopt, false},
    };
    for (const Case &c : cases) {
        Models::AdminClient client = makeClient("x", "Анна", c.last, std::nullopt, c.email);
        client.unick = c.unick;
        const std::optional<NameHint> hint = clientNameHint(client);
        // Both sides must agree on whether there is a hint before the texts are compared, because
        // the expected optional is dereferenced below. The email is printed to tell the failing
        // row.
        ASSERT_EQ(hint.has_value(), c.hint.has_value()) << c.email.value_or("-").toStdString();
        if (hint) {
            EXPECT_EQ(hint->text, *c.hint);
            EXPECT_EQ(hint->tertiary, c.tertiary);
        }
    }
}

// --- the section in the window ---

namespace {

// Builds the body of a client-list answer in the order of the given ids. Each id doubles as the
// last name, so every row differs in more than its id.
QByteArray clientsAnswer(const QStringList &ids)
{
    QJsonArray items;
    for (const QString &id : ids)
        items.append(QJsonObject{{"id", id}, {"firstName", "Отложенная"}, {"lastName", id}});
    return QJsonDocument(QJsonObject{{"items", items}}).toJson();
}

// Puts a signed-in session with three clients and a stubbed client list behind a real dashboard
// window opened at the clients section. Tests steer the stub through the fields below and drive
// the section by clicks and keys.
class ClientsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        stub.makeCurrent();
        // The handler reads the fixture's fields when a request arrives, so a test can change the
        // status, delay or favourites after SetUp and still affect the next answer.
        stub.on("GET", "/api/crm/clients", [this](const Httpd::Request &req) {
            // The favourites the Session refreshes after a full reload.
            const QString tag = req.queryValue(QStringLiteral("tag"));
            // The tag decides first, then the search text: the favourites tag gives
            // serverFavourites, no tag with a text gives c1, no tag and no text gives all three,
            // and any other tag falls through to the deferred answer. The different ids let a test
            // tell from the rows alone which request was answered.
            if (tag == QStringLiteral("избранное"))
                return StubReply::json(clientsAnswer(serverFavourites));
            if (tag.isEmpty() && !req.queryValue(QStringLiteral("q")).isEmpty())
                return StubReply::json(clientsAnswer({"c1"})); // a search finds one
            if (tag.isEmpty())
                return StubReply::json(clientsAnswer({"c1", "c2", "c3"}));
            // Only the deferred answer takes the status and delay, so a test can slow or fail it
            // while full and searched lists still answer normally. It shares c2 with the full
            // list, while d1 and d2 appear in it alone.
            StubReply r = StubReply::json(clientsAnswer({"d1", "d2", "c2"}), deferredStatus);
            r.delayMs = deferredDelay;
            return r;
        });
        // The clients are put into the session directly, before the window is built, so the table
        // has rows without waiting for an answer.
        session.setClients({makeClient("c1", "Анна", "Петрова", QStringLiteral("+7 916 000-00-01")),
                            makeClient("c2", "Вера", "Орлова"), makeClient("c3", "Ира", std::nullopt)});
        view = shownDashboard(session, defaults, QSize(1280, 800));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), TestSupport::deadlineMs()));
        view->setSection(Section::clients);
        clients = qobject_cast<ClientsView *>(view->sectionWidget(Section::clients));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use this
        // pointer without checking it again.
        ASSERT_NE(clients, nullptr);
        QApplication::processEvents();
    }

    // Reads the table's model and not the session's clients, so the ids are those left after the
    // favourites and deferred filters, in row order.
    QStringList rowIds() const
    {
        QStringList out;
        ClientsTableModel *m = clients->table()->clientsModel();
        for (int i = 0; i < m->rowCount(); ++i)
            out << m->client(i).id;
        return out;
    }
    // Clicks the middle of the cell in column 1 through the viewport, which is where an item view
    // receives its mouse events. The row has to be scrolled into view, since the rectangle is in
    // viewport coordinates.
    void clickRow(int row)
    {
        const QRect r = clients->table()->visualRect(clients->table()->model()->index(row, 1));
        QTest::mouseClick(clients->table()->viewport(), Qt::LeftButton, {}, r.center());
    }

    QStringList serverFavourites{"c2"};
    int deferredStatus = 200;
    int deferredDelay = 0;
    // The order of these members matters: the two references below are bound from ts, so it must
    // be constructed first. The view is declared after the session and the defaults it was built
    // with, so it is destroyed before them.
    TestSession ts;
    StubServer &stub = ts.stub();
    Session &session = ts.session();
    MemoryDefaults defaults;
    std::unique_ptr<DashboardView> view;
    ClientsView *clients = nullptr;
};

} // namespace

TEST_F(ClientsFixture, FavouritesOnWithNoneGivesAnEmptyTableWhileThePillCountsAll)
{
    EXPECT_EQ(rowIds(), (QStringList{"c1", "c2", "c3"}));
    EXPECT_EQ(clients->countPill()->text(), QStringLiteral("3"));
    QTest::mouseClick(clients->favoritesSwitch(), Qt::LeftButton);
    EXPECT_TRUE(clients->favoritesSwitch()->isOn());
    EXPECT_EQ(clients->favoritesSwitch()->symbol(), QStringLiteral("heart.fill"));
    EXPECT_TRUE(rowIds().isEmpty());
    // The pill keeps counting the loaded clients, not the rows the favourites filter leaves, so it
    // still says 3 over an empty table.
    EXPECT_EQ(clients->countPill()->text(), QStringLiteral("3"));
    EXPECT_EQ(ts.clientReloads(), 0); // no request

    // A change of the favourites while the filter is on updates the rows at once, without a
    // request, and they keep the list's order, c1 before c3.
    session.setFavoriteIds({"c3", "c1"});
    EXPECT_EQ(rowIds(), (QStringList{"c1", "c3"}));
}

TEST_F(ClientsFixture, DeferredThenFavouritesReloadsTheFullListFilteredToFavourites)
{
    QTest::mouseClick(clients->deferredSwitch(), Qt::LeftButton);
    EXPECT_TRUE(clients->deferredSwitch()->isOn());
    // The rows change only when the stub's answer has arrived, so the test spins the event loop
    // here. Only after that is the request looked up.
    ASSERT_TRUE(spinUntil([&] { return rowIds() == QStringList{"d1", "d2", "c2"}; }));
    const Httpd::Request req = stub.requestsTo("/api/crm/clients").last();
    EXPECT_EQ(req.queryValue(QStringLiteral("tag")), QStringLiteral("отложенные"));
    EXPECT_FALSE(req.queryItems().hasQueryItem(QStringLiteral("q")));
    EXPECT_EQ(clients->countPill()->text(), QStringLiteral("3"));

    // c2 is in both the deferred answer and the full list, so the single expected row holds
    // whether or not the answer to the reload has arrived yet.
    session.setFavoriteIds({"c2"});
    QTest::mouseClick(clients->favoritesSwitch(), Qt::LeftButton);
    EXPECT_FALSE(view->state().clients.showDeferredOnly);
    EXPECT_FALSE(clients->deferredSwitch()->isOn());
    EXPECT_EQ(ts.clientReloads(), 1);
    EXPECT_EQ(rowIds(), QStringList{"c2"});
}

TEST_F(ClientsFixture, FavouritesThenDeferredKeepsBothOn)
{
    // d2 is only in the deferred answer and c1 only in the full list. A single row d2 therefore
    // shows that both filters apply: d1, d2, c2 narrowed to the favourites d2, c1.
    session.setFavoriteIds({"d2", "c1"});
    QTest::mouseClick(clients->favoritesSwitch(), Qt::LeftButton);
    QTest::mouseClick(clients->deferredSwitch(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return rowIds() == QStringList{"d2"}; }));
    EXPECT_TRUE(view->state().clients.showFavoritesOnly);
    EXPECT_TRUE(view->state().clients.showDeferredOnly);
}

TEST_F(ClientsFixture, AFailedDeferredFetchLeavesAnEmptyTableWithoutAMessage)
{
    // Set before the press, as the stub reads it while answering. The table starts with three
    // rows, so the wait below cannot pass before something has changed.
    deferredStatus = 500;
    QTest::mouseClick(clients->deferredSwitch(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return rowIds().isEmpty(); }));
    EXPECT_FALSE(session.error().has_value());
}

TEST_F(ClientsFixture, OnlyTheLastDeferredPressIsKept)
{
    // The delay keeps the first fetch unanswered while the second press is made, so its answer
    // comes back after the switch is already off.
    deferredDelay = 300;
    QTest::mouseClick(clients->deferredSwitch(), Qt::LeftButton); // on: slow fetch
    QTest::mouseClick(clients->deferredSwitch(), Qt::LeftButton); // off: reload
    EXPECT_EQ(ts.clientReloads(), 1);
    // Waiting before the check is what gives the test its force: a late answer wrongly accepted
    // would put d1, d2, c2 in the table.
    waitUntilIdle(); // the slow answer arrives meanwhile
    EXPECT_EQ(rowIds(), (QStringList{"c1", "c2", "c3"}));
}

TEST_F(ClientsFixture, WithoutATokenTheDeferredSwitchOnlyReloads)
{
    // The token goes after SetUp has filled the list, so the press is the only thing here that
    // could send a request. The switch still turns on, as its state does not depend on a load.
    session.setToken(std::nullopt);
    QTest::mouseClick(clients->deferredSwitch(), Qt::LeftButton);
    EXPECT_TRUE(clients->deferredSwitch()->isOn());
    // The Session's reload sends nothing without a token either.
    EXPECT_EQ(ts.clientReloads(), 0);
    EXPECT_TRUE(stub.requestsTo("/api/crm/clients").isEmpty());
}

TEST_F(ClientsFixture, SearchLabelShowsExactlyTheSearchTheListAnswers)
{
    QLineEdit *edit = view->searchField()->lineEdit();
    // Each later check raises this count by one before comparing, so a step that reloads twice
    // fails just like one that does not reload.
    int reloads = ts.clientReloads();
    EXPECT_FALSE(clients->searchLabel()->isVisible());
    // Typing alone filters nothing, so nothing says it does.
    QTest::keyClicks(edit, QStringLiteral("inbox.ru"));
    // Typing reaches the session's query at once, without Return. The query is thus what is typed,
    // while the label shows what was last searched, and the two can differ.
    EXPECT_EQ(session.clientQuery(), QStringLiteral("inbox.ru"));
    EXPECT_FALSE(clients->searchLabel()->isVisible());
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(ts.clientReloads(), ++reloads);
    EXPECT_TRUE(clients->searchLabel()->isVisible());
    EXPECT_EQ(clients->searchLabel()->text(), QStringLiteral("поиск: «inbox.ru»"));
    // Typing on shows the search the list still answers.
    QTest::keyClicks(edit, QStringLiteral("!"));
    EXPECT_EQ(clients->searchLabel()->text(), QStringLiteral("поиск: «inbox.ru»"));

    // The label's own clear button empties the text and brings the whole list.
    QTest::mouseClick(clients->clearSearchButton(), Qt::LeftButton);
    EXPECT_EQ(session.clientQuery(), QString());
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(ts.clientReloads(), ++reloads) << "the whole list comes back, once";
    EXPECT_EQ(rowIds(), (QStringList{"c1", "c2", "c3"}));
    EXPECT_FALSE(clients->searchLabel()->isVisible());
    EXPECT_FALSE(clients->clearSearchButton()->isVisible());
}

// Only Return and the label's own clear button search; emptying the shared
// text any other way (the toolbar's clear button in any section, Backspace,
// a dialog opened by name) sends nothing: the searched list and its label stay.
TEST_F(ClientsFixture, EmptyingTheTextElsewhereStartsNoRequest)
{
    QLineEdit *edit = view->searchField()->lineEdit();
    QTest::keyClicks(edit, QStringLiteral("anna"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return rowIds() == QStringList{"c1"}; }));
    const QString label = QStringLiteral("поиск: «anna»");
    ASSERT_EQ(clients->searchLabel()->text(), label);
    // Used by three cases that differ only in the section shown, because the search field is
    // shared by the whole window.
    const auto toolbarClear = [&] { QTest::mouseClick(view->searchField()->clearButton(), Qt::LeftButton); };
    struct Case {
        const char *name;
        Section section;
        std::function<void()> empty;
    } cases[] = {
        {"the toolbar's clear button among the clients", Section::clients, toolbarClear},
        {"the toolbar's clear button in the inbox", Section::inbox, toolbarClear},
        {"the toolbar's clear button among the payments", Section::payments, toolbarClear},
        {"Backspace to empty", Section::clients, [&] { QTest::keyClick(edit, Qt::Key_Backspace); }},
        {"a dialog opened by name that the text would hide", Section::payments,
         [&] {
             // The thread has to be in the session before it can be chosen by its id. The query at
             // that moment is x, which occurs in none of the thread's strings, so choosing it has
             // to empty the text.
             session.setThreads({makeThread(QStringLiteral("t1"), QStringLiteral("Вера"), QStringLiteral("привет"))});
             view->paletteChoseThread(QStringLiteral("t1"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        view->setSection(c.section);
        // The order of the steps here matters: show the section, let its own loads finish, set the
        // text, and only then count the requests. Counting earlier would blame the emptying for
        // loads the section started.
        waitUntilIdle(); // what showing the section asks for is not counted
        // One letter is enough, and it lets a single Backspace empty the field. Setting the query
        // on the session also fills the line edit, which the check of its text relies on.
        session.setClientQuery(QStringLiteral("x"));
        const int requests = int(stub.requestsTo(TestSession::kClientsPath).size());
        c.empty();
        EXPECT_EQ(session.clientQuery(), QString());
        EXPECT_EQ(edit->text(), QString());
        // A request could be started later from the event loop, so the count is compared only
        // after everything has settled.
        waitUntilIdle();
        EXPECT_EQ(int(stub.requestsTo(TestSession::kClientsPath).size()), requests) << "a request was sent";
        EXPECT_FALSE(session.loading());
        EXPECT_FALSE(session.error().has_value());
        ASSERT_EQ(session.clients().size(), 1);
        EXPECT_EQ(session.clients().first().id, QStringLiteral("c1")) << "the searched list stays";
        EXPECT_EQ(clients->searchLabel()->text(), label);
        // isHidden and not isVisible, because in the inbox and payments cases the clients section
        // is not the one on show. A label inside a hidden parent is never visible, though it was
        // not hidden itself.
        EXPECT_FALSE(clients->searchLabel()->isHidden());
    }
    // The next Return loads the whole list.
    view->setSection(Section::clients);
    // The text is already empty here, so Return has to search even when the field holds nothing;
    // that is how the full list comes back and the label goes.
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return rowIds() == QStringList{"c1", "c2", "c3"}; }));
    EXPECT_TRUE(clients->searchLabel()->isHidden());
}

// Every reload of the list names, in the label, the text it sent: a switch
// pressed after typing a new text without Return, and the session's own load.
TEST_F(ClientsFixture, TheLabelNamesTheSearchEachReloadSent)
{
    QLineEdit *edit = view->searchField()->lineEdit();
    QTest::keyClicks(edit, QStringLiteral("anna"));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return rowIds() == QStringList{"c1"}; }));
    const auto press = [](QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton); };
    // The switches carry over from case to case, so the order is part of the test. vera turns
    // deferred on and ira turns it off; olga turns it on again, then favourites on, which turns
    // deferred off; nina turns favourites off and then loads; the last case loads with both off
    // and no text.
    struct Case {
        const char *typed;
        std::function<void()> reload;
        QStringList rows;
        QString label; // empty: no label
    } cases[] = {
        {"vera", [&] { press(clients->deferredSwitch()); }, {"d1", "d2", "c2"}, {}}, // by tag, no search
        {"ira", [&] { press(clients->deferredSwitch()); }, {"c1"}, QStringLiteral("поиск: «ira»")},
        {"olga", [&] { press(clients->deferredSwitch()); waitUntilIdle(); press(clients->favoritesSwitch()); },
         {"c1"}, QStringLiteral("поиск: «olga»")}, // the favourites among what the search found
        {"nina", [&] { press(clients->favoritesSwitch()); ASSERT_TRUE(await(session.load()).ok()); }, {"c1"},
         QStringLiteral("поиск: «nina»")},
        {"", [&] { ASSERT_TRUE(await(session.load()).ok()); }, {"c1", "c2", "c3"}, {}},
    };
    // c1 is also the one client a search finds, so in the olga case the favourites filter leaves
    // that row and does not empty the table.
    session.setFavoriteIds({"c1"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // The old text is cleared and the new one typed without Return, so the reload itself has
        // to pick up the text. For the last case nothing is typed and the field stays empty.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        c.reload();
        waitUntilIdle();
        EXPECT_EQ(rowIds(), c.rows);
        // An empty expected label means the label must be hidden. Its text is compared only when
        // it is shown, as a hidden label may hold anything.
        EXPECT_EQ(clients->searchLabel()->isHidden(), c.label.isEmpty());
        if (!c.label.isEmpty()) {
            EXPECT_EQ(clients->searchLabel()->text(), c.label);
        }
    }
}

TEST_F(ClientsFixture, ChoosingARowOpensTheCardAndAgainAfterItClosed)
{
    clickRow(1);
    ASSERT_TRUE(view->navigation().detailClient.has_value());
    EXPECT_EQ(view->navigation().detailClient->id, QStringLiteral("c2"));
    EXPECT_EQ(view->navigation().clientSelection, QStringLiteral("c2"));

    // Going back has to clear both the navigation's choice and the table's selected row. If either
    // stayed, the second click on the same row might count as no change and open nothing.
    view->clientBack();
    EXPECT_FALSE(view->navigation().clientSelection.has_value());
    EXPECT_TRUE(clients->table()->selectionModel()->selectedRows().isEmpty());
    clickRow(1);
    ASSERT_TRUE(view->navigation().detailClient.has_value());
    EXPECT_EQ(view->navigation().detailClient->id, QStringLiteral("c2"));
}

TEST_F(ClientsFixture, HerRowOpensHerCardAgainAfterVisitingAnotherSection)
{
    clickRow(1);
    ASSERT_TRUE(view->navigation().detailClient.has_value());
    // Leaving the section closes the card, so the check after coming back can only pass if the new
    // click opened it.
    view->setSection(Section::payments);
    EXPECT_FALSE(view->navigation().detailClient.has_value());
    view->setSection(Section::clients);
    clickRow(1);
    ASSERT_TRUE(view->navigation().detailClient.has_value());
    EXPECT_EQ(view->navigation().detailClient->id, QStringLiteral("c2"));

    // Another client's card went over hers: her row, still chosen, opens hers.
    view->openClientOnTop(makeClient("c3", "Ира", std::nullopt));
    // Her row is already selected, so this click changes no selection; opening the card must not
    // depend on a selection change alone. The id tells her card, c2, from the c3 card that was put
    // over it.
    clickRow(1);
    ASSERT_TRUE(view->navigation().detailClient.has_value());
    EXPECT_EQ(view->navigation().detailClient->id, QStringLiteral("c2"));
}

TEST_F(ClientsFixture, ARightClickOnARowOnlyBringsUpItsMenu)
{
    const QRect r = clients->table()->visualRect(clients->table()->model()->index(1, 1));
    QWidget *viewport = clients->table()->viewport();
    // The press, the context-menu event and the release are sent one by one, as a real right click
    // would deliver them. The press matters because item views may select a row on it, which must
    // not happen here.
    QTest::mousePress(viewport, Qt::RightButton, {}, r.center());
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, r.center(), viewport->mapToGlobal(r.center()));
    QApplication::sendEvent(viewport, &menuEvent);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, r.center());
    QApplication::processEvents();

    // A menu is a top-level popup and not a child of the table that can be looked up there, so it
    // is searched for among the application's top-level widgets. Only a visible one counts, since
    // hidden menus may exist as well.
    QMenu *menu = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<QMenu *>(w); m && m->isVisible())
            menu = m;
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->findChild<QAction *>(QStringLiteral("clientSummaryAction")), nullptr);
    EXPECT_FALSE(view->navigation().detailClient.has_value());
    EXPECT_FALSE(view->navigation().clientSelection.has_value());
    EXPECT_TRUE(clients->table()->selectionModel()->selectedRows().isEmpty());
    // An open popup takes the mouse and keyboard input, so it is closed before the test ends.
    menu->close();
}

TEST_F(ClientsFixture, TheHeartSwitchesTheFavouriteWithoutOpeningTheCard)
{
    session.setFavoriteIds({"c1"});
    // Row 2 is c3, which is not a favourite yet; c1 in row 0 already is. The click goes to the
    // heart's own rectangle, inside a row whose other cells open the card.
    const QRect heart = clients->table()->heartRect(2);
    ASSERT_TRUE(heart.isValid());
    QTest::mouseClick(clients->table()->viewport(), Qt::LeftButton, {}, heart.center());
    EXPECT_FALSE(view->navigation().detailClient.has_value());
    // Nothing changes before the service agreed; then the heart fills.
    EXPECT_FALSE(clients->table()->clientsModel()->isFavorite(2));
    ASSERT_TRUE(spinUntil([&] { return clients->table()->clientsModel()->isFavorite(2); }));
    const QList<Httpd::Request> tagged = stub.requestsTo("/api/crm/clients/c3/tags");
    // One click must send exactly one request, a POST that adds the tag. The check on row 0 after
    // it shows that the earlier favourite is kept.
    ASSERT_EQ(tagged.size(), 1);
    EXPECT_EQ(tagged.first().method, QByteArray("POST"));
    EXPECT_TRUE(clients->table()->clientsModel()->isFavorite(0));
    EXPECT_FALSE(view->navigation().detailClient.has_value());
}

TEST_F(ClientsFixture, TheTableFollowsTheSessionAndKeepsTheSelection)
{
    // The first choice is closed again so that only the second, c3 in row 2, is selected when the
    // list changes.
    clickRow(0);
    view->clientBack();
    clickRow(2);
    // c0 is added above c3 and c2 is removed above it, so c3 moves down one row and up one and
    // ends at row 2 again. A list rebuilt by a reset would have lost the selection.
    session.setClients({makeClient("c0", "Новая", "Клиентка"), makeClient("c1", "Анна", "Петрова"),
                        makeClient("c3", "Ира", std::nullopt)});
    EXPECT_EQ(rowIds(), (QStringList{"c0", "c1", "c3"}));
    EXPECT_EQ(clients->countPill()->text(), QStringLiteral("3"));
    const QModelIndexList rows = clients->table()->selectionModel()->selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].row(), 2);
}

// The client's summary sheet with the local AI advice opens from her row's menu.
TEST_F(ClientsFixture, HerRowsMenuOpensTheSummarySheetWithTheAIAdvice)
{
    // Asks for the menu of row 1, c2, without showing it, so its action can be triggered directly.
    // The test owns the menu and deletes it at the end.
    QMenu *menu = clients->contextMenuFor(1);
    ASSERT_NE(menu, nullptr);
    auto *action = menu->findChild<QAction *>(QStringLiteral("clientSummaryAction"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Сводка и совет ИИ…"));
    action->trigger();
    // The sheet is checked in two places: the navigation state must name the kind and the client
    // of that row, and the sheet host must be visible, which shows that the window acted on that
    // state.
    ASSERT_TRUE(view->navigation().otherSheet.has_value());
    EXPECT_EQ(view->navigation().otherSheet->kind, Nav::Sheet::clientDetail);
    ASSERT_TRUE(view->navigation().otherSheet->client.has_value());
    EXPECT_EQ(view->navigation().otherSheet->client->id, QStringLiteral("c2"));
    EXPECT_TRUE(view->sheetHost()->isVisible());
    delete menu;
}
