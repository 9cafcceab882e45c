// The command palette driven from the keyboard and the mouse: the arrows
// move the selection while the search field keeps the focus and its caret,
// Return opens the selected hit of each kind, Escape closes. Then the same
// palette inside the main window.
#include "Await.h"
#include "Fixtures.h"
#include "WindowFixture.h"
#include "TestSession.h"
#include "ManualScheduler.h"
#include "StubServer.h"
#include "platform/ExternalUrl.h"
#include "window/CommandPalette.h"
#include "window/DashboardView.h"
#include "window/Overlays.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace Window;
using namespace TestSupport;

namespace {

// Builds an answer with one deal, nested as deals, then items. Only the href varies, since it
// decides what opening the hit does.
QByteArray searchAnswer(const QString &href)
{
    QJsonObject item{{"id", "7"}, {"type", "deal"}, {"title", "Сделка №7"}, {"subtitle", "Курс"}, {"href", href}};
    return QJsonDocument(QJsonObject{{"deals", QJsonObject{{"items", QJsonArray{item}}}}}).toJson();
}

// Hosts the palette in a bare widget with a stub server and a hand-driven clock. Nothing here
// hides the palette when it asks to close, so one test can search and open several times in a row.
class PaletteFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        stub.makeCurrent();
        // The handler reads href when a request arrives, so a test can change the member between
        // searches without registering the route again.
        stub.on("GET", "/api/admin/search", [this](const Httpd::Request &) { return StubReply::json(searchAnswer(href)); });
        // The opener is replaced for the whole process, so URLs are recorded here and no browser
        // starts. The lambda holds this fixture, which is why TearDown must take it out again.
        Platform::setExternalOpener([this](const QUrl &url) {
            opened << url;
            return true;
        });
        // Three clients share a first name to give a list worth walking. The thread, payment and
        // unpaid item each carry a word found in no other record, so one query reaches one kind of
        // hit.
        session.setClients({makeClient("c1", "Анна", "Петрова", QStringLiteral("+7 916 555-12-34")),
                              makeClient("c2", "Анна", "Смирнова"), makeClient("c3", "Анна", "Котова")});
        session.setThreads({makeThread("t1", "Вероника", "Здравствуйте!")});
        session.setPayments({makePayment("p1", "Галина Орлова", QStringLiteral("Марафон"), 4900)});
        session.setUnpaid({makeUnpaid("u1", "Диана Лис", QStringLiteral("Йога для мам"))});

        host = std::make_unique<QWidget>();
        host->resize(1100, 760);
        palette = new CommandPalette(session, {}, &clock, host.get());
        palette->setGeometry(host->rect());
        host->show();
        host->activateWindow();
        // Without an active window there is no focus widget, and key() and type() would send to
        // null. A fatal failure in SetUp makes gtest skip the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get(), TestSupport::deadlineMs()));
        ASSERT_TRUE(spinUntil([&] { return palette->field()->hasFocus(); }));
    }
    void TearDown() override { Platform::setExternalOpener({}); }

    // Keys go where the keyboard focus is, as the user's would.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(QApplication::focusWidget(), k, mods); }
    void type(const QString &text) { typeText(QApplication::focusWidget(), text); }

    // Members are destroyed in reverse order: the host and its child palette go first, then the
    // clock and the session they were given, and the stub server last. Keep this order when adding
    // members.
    StubServer stub;
    QString href = QStringLiteral("/admin/deals/7");
    QList<QUrl> opened;
    TestSession ts;
    Session &session = ts.session();
    ManualScheduler clock;
    std::unique_ptr<QWidget> host;
    CommandPalette *palette = nullptr;
};

} // namespace

TEST_F(PaletteFixture, ArrowsMoveTheSelectionWhileTheFieldKeepsFocusAndCaret)
{
    type(QStringLiteral("анна"));
    // The hits are there without moving the clock, so local matches do not wait for the server
    // search.
    ASSERT_EQ(palette->flatHits().size(), 3);
    // The caret sits in the middle of the four letters, so an arrow key that reached the field and
    // moved it would show.
    palette->field()->setCursorPosition(2);

    key(Qt::Key_Down);
    key(Qt::Key_Down);
    EXPECT_EQ(palette->selected(), 2);
    key(Qt::Key_Down); // the last row stays selected
    EXPECT_EQ(palette->selected(), 2);
    EXPECT_EQ(QApplication::focusWidget(), palette->field());
    EXPECT_EQ(palette->field()->cursorPosition(), 2);
    EXPECT_EQ(palette->field()->text(), QStringLiteral("анна"));

    key(Qt::Key_Up);
    key(Qt::Key_Up);
    key(Qt::Key_Up); // the first row stays selected
    EXPECT_EQ(palette->selected(), 0);
    EXPECT_EQ(palette->field()->cursorPosition(), 2);

    // Typing puts the selection back on the first row.
    key(Qt::Key_Down);
    // The added space changes the query, and the selection goes from row 1 back to row 0.
    type(QStringLiteral(" "));
    EXPECT_EQ(palette->selected(), 0);
}

TEST_F(PaletteFixture, ReturnOpensTheSelectedHitOfEachKind)
{
    QSignalSpy clients(palette, &CommandPalette::clientChosen);
    QSignalSpy threads(palette, &CommandPalette::threadChosen);
    QSignalSpy payments(palette, &CommandPalette::paymentChosen);
    QSignalSpy unpaid(palette, &CommandPalette::unpaidChosen);
    QSignalSpy sections(palette, &CommandPalette::sectionChosen);
    QSignalSpy closes(palette, &CommandPalette::closeRequested);

    type(QStringLiteral("анна"));
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_EQ(clients.size(), 1);
    EXPECT_EQ(clients[0][0].value<Models::AdminClient>().id, QStringLiteral("c2"));
    EXPECT_EQ(closes.size(), 1);
    // The emptied query matters for the steps that follow: each type() appends to the field, so
    // leftover text would change the next search.
    EXPECT_EQ(palette->query(), QString()); // close() clears the query

    type(QStringLiteral("вероника"));
    key(Qt::Key_Return);
    ASSERT_EQ(threads.size(), 1);
    EXPECT_EQ(threads[0][0].toString(), QStringLiteral("t1"));

    type(QStringLiteral("марафон"));
    key(Qt::Key_Return);
    ASSERT_EQ(payments.size(), 1);
    EXPECT_EQ(payments[0][0].value<Models::AdminPayment>().id, QStringLiteral("p1"));

    type(QStringLiteral("йога"));
    key(Qt::Key_Return);
    ASSERT_EQ(unpaid.size(), 1);
    EXPECT_EQ(unpaid[0][0].value<Models::AdminUnpaidItem>().id, QStringLiteral("u1"));

    type(QStringLiteral("оплаты"));
    key(Qt::Key_Return);
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections[0][0].value<Section>(), Section::payments);

    // A server hit opens its page on the service's own site in the browser.
    type(QStringLiteral("сделка"));
    // The server search waits on the manual clock, so nothing is sent until it advances. The reply
    // then comes through the event loop, hence the spin below.
    clock.advance(280);
    // No local record contains this word, so the first hit to appear is the one from the server.
    ASSERT_TRUE(spinUntil([&] { return !palette->flatHits().isEmpty(); }));
    EXPECT_EQ(palette->flatHits()[0].kind, PaletteHit::Kind::server);
    key(Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(stub.baseUrl() + QStringLiteral("/admin/deals/7")));
    // Five local kinds and one server hit each closed the palette once, which makes 6.
    EXPECT_EQ(closes.size(), 6);
}

TEST_F(PaletteFixture, AServerHrefOffTheSiteOpensNothingAndCloses)
{
    QSignalSpy closes(palette, &CommandPalette::closeRequested);
    // Pasted straight after the base URL, the "@" form would turn the site's host into user info
    // and make the rest the host. The "//" form keeps only the scheme, the third names a whole
    // URL, and the last is empty.
    for (const QString &bad : {QStringLiteral("@evil.example/x"), QStringLiteral("//evil.example/x"),
                               QStringLiteral("https://evil.example/x"), QString()}) {
        href = bad;
        type(QStringLiteral("сделка"));
        clock.advance(280);
        // The hit is listed even with such an href, so the refusal happens on opening. Return
        // still closes the palette, once for each of the four.
        ASSERT_TRUE(spinUntil([&] { return !palette->flatHits().isEmpty(); }));
        key(Qt::Key_Return);
    }
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(closes.size(), 4);
}

TEST_F(PaletteFixture, EscapeClosesAndCancelsThePendingSearch)
{
    QSignalSpy closes(palette, &CommandPalette::closeRequested);
    type(QStringLiteral("анна"));
    // The task exists as soon as text is typed, before the clock has moved, so there is something
    // for Escape to cancel.
    EXPECT_TRUE(palette->search().hasTask());
    key(Qt::Key_Escape);
    EXPECT_EQ(closes.size(), 1);
    EXPECT_FALSE(palette->search().hasTask());
    EXPECT_EQ(palette->query(), QString());
    // This goes well past the 280 that sends a search in the other tests. A task that survived
    // Escape would send its request here, and the event pass lets it reach the stub.
    clock.advance(1000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(stub.requestsTo("/api/admin/search").isEmpty());
}

TEST_F(PaletteFixture, NoHitsShowsNothingFoundAndReturnDoesNothing)
{
    QSignalSpy closes(palette, &CommandPalette::closeRequested);
    type(QStringLiteral("ъ"));
    EXPECT_FALSE(palette->resultsShown());
    EXPECT_TRUE(palette->emptyLabel()->isVisible());
    EXPECT_EQ(palette->emptyLabel()->text(), QStringLiteral("Ничего не найдено"));
    // With no rows, Down must leave the index at 0 and not step past the end of an empty list.
    key(Qt::Key_Down);
    EXPECT_EQ(palette->selected(), 0);
    key(Qt::Key_Return);
    EXPECT_EQ(closes.size(), 0);

    // While a server request runs an empty list shows instead.
    type(QStringLiteral("ъ"));
    // No event pass follows the advance, so the reply cannot have been handled yet and the loading
    // state can be checked. Spinning the event loop here could end that state before the checks.
    clock.advance(280);
    EXPECT_TRUE(palette->search().serverLoading());
    EXPECT_TRUE(palette->resultsShown());
    EXPECT_TRUE(palette->spinner()->isVisible());
}

TEST_F(PaletteFixture, AClickOnARowOpensItAndOnTheBackdropCloses)
{
    QSignalSpy clients(palette, &CommandPalette::clientChosen);
    QSignalSpy closes(palette, &CommandPalette::closeRequested);
    type(QStringLiteral("анна"));
    // The rectangle is used in viewport coordinates, so the click goes to the viewport and not to
    // the list widget around it. Row 2 is the third client, c3.
    const QRect third = palette->results()->rowRect(2);
    ASSERT_TRUE(third.isValid());
    QTest::mouseClick(palette->results()->viewport(), Qt::LeftButton, {}, third.center());
    ASSERT_EQ(clients.size(), 1);
    EXPECT_EQ(clients[0][0].value<Models::AdminClient>().id, QStringLiteral("c3"));
    EXPECT_EQ(closes.size(), 1);

    QTest::mouseClick(palette, Qt::LeftButton, {}, QPoint(10, palette->height() - 10));
    EXPECT_EQ(closes.size(), 2);
    // A click on the card itself closes nothing.
    QTest::mouseClick(palette->card(), Qt::LeftButton, {}, QPoint(36, 26));
    // A mouse event that a child does not accept passes up to its parent in Qt. The count staying
    // at 2 shows that a click on the card is not taken for one on the backdrop.
    EXPECT_EQ(closes.size(), 2);
}

TEST_F(PaletteFixture, ACollectionRefreshChangesTheListInPlace)
{
    type(QStringLiteral("анна"));
    key(Qt::Key_Down);
    // The list shrinks from three hits to two while row 1 is selected. That row held c2 and now
    // holds c1: the selection follows the position, not the client.
    session.setClients({makeClient("c9", "Анна", "Новая"), makeClient("c1", "Анна", "Петрова")});
    EXPECT_EQ(palette->flatHits().size(), 2);
    EXPECT_EQ(palette->flatHits()[0].id, QStringLiteral("c:c9"));
    EXPECT_EQ(palette->selected(), 1); // the index stays
}

// --- inside the main window ---

namespace {

class WindowPalette : public WindowFixture {
protected:
    void SetUp() override
    {
        // The stub is made current before the window opens, so requests made during opening
        // already go to it.
        stub.makeCurrent();
        session.setClients({makeClient("c1", "Анна", "Петрова")});
        session.setThreads({makeThread("t1", "Вероника", "Привет")});
        openWindow();
    }

    void open() { pressCtrlK(view.get()); }
};

} // namespace

TEST_F(WindowPalette, CtrlKOpensItEmptyWithTheFieldFocusedAndChoicesNavigate)
{
    ASSERT_NE(palette(), nullptr);
    open();
    EXPECT_EQ(palette()->sections().size(), 1); // all sections
    typeText(QApplication::focusWidget(), QStringLiteral("анна"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(view->navigation().paletteOpen);
    ASSERT_TRUE(view->navigation().detailClient.has_value());
    EXPECT_EQ(view->navigation().detailClient->id, QStringLiteral("c1"));
    // Leaves the client opened by the first choice, so the steps below do not start with one still
    // set.
    view->clientBack();

    // Ctrl+K again: a fresh palette.
    open();
    EXPECT_EQ(palette()->query(), QString());
    typeText(QApplication::focusWidget(), QStringLiteral("вероника"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(view->section(), Section::inbox);
    EXPECT_EQ(session.selectedThreadId(), QStringLiteral("t1"));

    open();
    typeText(QApplication::focusWidget(), QStringLiteral("атлас"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(view->section(), Section::atlas);

    // Escape closes; Ctrl+K while open closes without choosing.
    open();
    typeText(QApplication::focusWidget(), QStringLiteral("ан"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(view->navigation().paletteOpen);
    // The navigation flag and the visible slot are checked separately, since the flag alone would
    // not show that the palette left the screen.
    EXPECT_FALSE(view->paletteSlot()->isVisible());
    open();
    EXPECT_EQ(palette()->query(), QString());
    // The query has a matching client, so a Ctrl+K that acted like Return would open it and set
    // detailClient.
    typeText(QApplication::focusWidget(), QStringLiteral("анна"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(view->navigation().paletteOpen);
    EXPECT_FALSE(view->navigation().detailClient.has_value());
    EXPECT_FALSE(palette()->search().hasTask());
}

// A section opened from the palette gets the keyboard where its own keys
// work: "Коммент" and Return open the comments, and j and k walk the list at
// once, with no click first. The focus arriving selects and opens nothing:
// the first j does.
TEST_F(WindowFixture, ASectionOpenedFromThePaletteTakesItsKeysAtOnce)
{
    stub.makeCurrent();
    QList<Api::ECComment> comments;
    for (const char *id : {"a", "b", "c"}) {
        Api::ECComment c;
        c.id = QString::fromLatin1(id);
        c.threadId = QStringLiteral("th-") + c.id;
        c.body = QStringLiteral("Вопрос ") + c.id;
        c.studentName = QStringLiteral("Мама ") + c.id;
        // The size is read before the append, so the minutes run 10, 9, 8 and "a" is the newest.
        // Distinct times leave no ties if the list is ordered by them.
        c.createdAt = QDateTime(QDate(2026, 12, 1), QTime(9, 10 - int(comments.size())), Qt::UTC);
        comments.append(c);
    }
    session.setEcItems(comments);
    openWindow();
    // Starting in another section is a precondition: if comments were already open, choosing them
    // from the palette would prove nothing.
    ASSERT_NE(view->section(), Section::comments);
    // The window has painted and built its section, as a moment after it opened.
    ASSERT_TRUE(view->sectionWidget(view->section()));
    pressCtrlK(view.get());
    typeText(QApplication::focusWidget(), QStringLiteral("Коммент"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(view->section(), Section::comments);
    EXPECT_FALSE(view->navigation().paletteOpen);
    // findChild searches only descendants, so a section widget that is itself the list is not
    // found this way. The cast below covers that case.
    auto *inbox = view->sectionWidget(Section::comments)->findChild<QListWidget *>();
    if (!inbox)
        inbox = qobject_cast<QListWidget *>(view->sectionWidget(Section::comments));
    ASSERT_TRUE(inbox);
    // The rows may be filled in on a later turn, so the count is awaited. The event pass after it
    // lets queued work settle before the focus is read.
    ASSERT_TRUE(spinUntil([&] { return inbox->count() == 3; }));
    QCoreApplication::processEvents();
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus, inbox) << "the keyboard is on " << focus->metaObject()->className() << " "
                            << focus->objectName().toStdString();
    EXPECT_EQ(inbox->currentRow(), -1) << "the focus arriving chose a row";

    // From no current row (-1), the first J goes to row 0 and the second to row 1, then K returns
    // to row 0.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_J);
    EXPECT_EQ(inbox->currentRow(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_J);
    EXPECT_EQ(inbox->currentRow(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_K);
    EXPECT_EQ(inbox->currentRow(), 0);
}
