// The client card against the demo school: its loads fill the page, a double
// Return posts one comment, a double click on a robot draft approves it once,
// the favourite mark round-trips; screenshots at two widths.
#include "Await.h"
#include "DemoSignIn.h"
#include "api/Crm.h"
#include "api/CrmActions.h"
#include "clientcard/ActivityColumn.h"
#include "clientcard/ClientCardStore.h"
#include "clientcard/ClientHeader.h"
#include "clientcard/ClientPageView.h"
#include "clientcard/AccessPanel.h"
#include "clientcard/CollapsibleCard.h"
#include "clientcard/FactsColumn.h"
#include "clientcard/CommentsCard.h"
#include "clientcard/DialogsCard.h"
#include "clientcard/DraftCard.h"
#include "clientcard/CardWidgets.h"
#include "clientcard/ClientCardLogic.h"
#include "clientcard/HistoryCard.h"
#include "clientcard/InlineChat.h"
#include "ui/Buttons.h"
#include "ui/Theme.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace TestSupport;
using ClientCard::ClientPageView;

namespace {

// Runs the real client page against one demo process that the whole suite shares, together with
// its sign-in token and client list. A test picks a client, either by index or by trying stores
// until one has the needed data, opens a page for her, acts through its widgets or its store, and
// waits until the store has settled. What a test writes stays in the demo for the tests after it,
// so expectations are relative to a state read beforehand or count a text made unique for the run.
class ClientPageDemo : public ::testing::Test {
protected:
    // ASSERT in a helper leaves only that helper, so ASSERT_NO_FATAL_FAILURE is what stops the
    // set-up when signing in fails. The client list is read once and is a snapshot: later writes
    // do not show in it.
    static void SetUpTestSuite()
    {
        demo = new DemoProcess;
        ASSERT_NO_FATAL_FAILURE(startSignedIn(*demo, token));
        const auto list = await(Api::clients(token));
        ASSERT_TRUE(list.ok());
        clients = *list.value;
    }
    static void TearDownTestSuite()
    {
        delete demo;
        demo = nullptr;
    }
    // The Api calls take a token but no server address, so the shared process is made the current
    // one before each test.
    void SetUp() override { demo->makeCurrent(); }

    // The first client (newest first) that has what `wanted` asks of her card.
    static std::optional<Models::AdminClient> clientWith(const std::function<bool(const ClientCard::ClientCardStore &)> &wanted,
                                                         int limit = 80)
    {
        // Each candidate costs a full card load, so the limit bounds how long a search without a
        // match can take.
        for (int i = 0; i < std::min<int>(limit, int(clients.size())); ++i) {
            // This store lives for one turn only. The caller gets just the client, and a page
            // opened for her loads everything again.
            ClientCard::ClientCardStore store(clients[i], [] { return token; });
            // A client whose load fails is passed over, so one bad card does not end the search.
            if (!await(store.load()).ok())
                continue;
            if (wanted(store))
                return clients[i];
        }
        return std::nullopt;
    }

    // Calls no load itself: the page starts its own, and this waits until the store is no longer
    // loading. A time-out is an EXPECT, because ASSERT cannot be used in a function that returns a
    // value; the page is then returned all the same.
    std::unique_ptr<ClientPageView> open(const Models::AdminClient &client, QSize size = QSize(1440, 900))
    {
        auto view = std::make_unique<ClientPageView>(client, [] { return token; },
                                                     ClientPageView::Actions{[this] { ++backs; }, [this](QString id) {
                                                                                 openedThreads << id;
                                                                             },
                                                                             {}});
        Ui::Theme::applyTo(view.get());
        view->resize(size);
        view->show();
        EXPECT_TRUE(spinUntil([&] { return !view->store().isLoading(); }));
        return view;
    }

    void shoot(QWidget &view, const QString &name)
    {
        // Pending layout and paint events run first, so the picture shows the state just set.
        QApplication::processEvents();
        // The folder is made under the directory the test is run from; mkpath also succeeds when
        // it already exists.
        const QString dir = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
        QDir().mkpath(dir);
        EXPECT_TRUE(view.grab().save(dir + QLatin1Char('/') + name));
    }

    static inline DemoProcess *demo = nullptr;
    static inline QString token;
    static inline QList<Models::AdminClient> clients;
    int backs = 0;
    QStringList openedThreads;
};

} // namespace

TEST_F(ClientPageDemo, LoadsFillThePageAndLayoutFollowsWidth)
{
    // Every condition backs an expectation below, so none can fail merely because the chosen
    // client has no such data. The bundle is tested before its comments are read, as it is empty
    // when that part did not load.
    const auto client = clientWith([](const auto &s) {
        return !s.events().isEmpty() && !s.nyufaDrafts().isEmpty() && ClientCard::existingDialogs(s.channels()) > 0
            && s.bundle() && !s.bundle()->comments.isEmpty();
    });
    ASSERT_TRUE(client) << "the demo school has a client with history, dialogs, drafts and comments";
    auto view = open(*client);
    const auto &store = view->store();
    ASSERT_TRUE(store.bundle());
    EXPECT_FALSE(store.error());
    EXPECT_FALSE(view->showsProgress());
    EXPECT_TRUE(view->isWideLayout());
    EXPECT_FALSE(store.events().isEmpty());
    EXPECT_FALSE(store.channels().isEmpty());
    EXPECT_FALSE(store.nyufaDrafts().isEmpty());
    EXPECT_EQ(view->findChildren<ClientCard::DraftCard *>().size(), store.nyufaDrafts().size());

    // Open the first existing dialog in the inline chat.
    for (const auto &channel : store.channels()) {
        // A channel can lack a thread id, and the id is dereferenced in the next line, so both are
        // tested. Only the first such dialog is opened.
        if (channel.existingThread && channel.threadId) {
            ASSERT_TRUE(await(view->store().openChat(*channel.threadId, ClientCard::channelName(channel))).ok());
            break;
        }
    }
    EXPECT_FALSE(store.chatMessages().isEmpty());
    shoot(*view, QStringLiteral("clientcard-1440.png"));

    view->resize(700, 900);
    QApplication::processEvents();
    // The switch may come after the resize itself, so it is waited for rather than read at once.
    ASSERT_TRUE(spinUntil([&] { return !view->isWideLayout(); }));
    EXPECT_LE(view->activityColumn()->width(), 700) << "nothing is wider than the narrow page";
    shoot(*view, QStringLiteral("clientcard-700.png"));
    // Maps the column's top into the scrolled content and scrolls there, so the second narrow
    // picture starts at the activity column.
    view->scrollArea()->verticalScrollBar()->setValue(view->activityColumn()->mapTo(view->scrollArea()->widget(), QPoint(0, 0)).y());
    shoot(*view, QStringLiteral("clientcard-700-activity.png"));

    // The content area itself is what is measured, its scroll bar included.
    view->resize(721, 900);
    // The edge lies between 720 and 721: 721 is wide and 720 is narrow. If the scroll bar were
    // left out, a page of 721 with a bar of 10 would measure 711 and turn narrow.
    ASSERT_TRUE(spinUntil([&] { return view->isWideLayout(); }));
    EXPECT_EQ(view->scrollArea()->width(), 721);
    view->resize(720, 900);
    ASSERT_TRUE(spinUntil([&] { return !view->isWideLayout(); }));
}

TEST_F(ClientPageDemo, DoubleReturnPostsOneComment)
{
    auto view = open(clients.at(3));
    auto *field = view->activityColumn()->commentsCard()->field();
    // The time in milliseconds makes the text unique, so comments left by earlier tests or runs
    // cannot be counted with it.
    const QString text = QStringLiteral("Проверка двойного ввода %1").arg(QDateTime::currentMSecsSinceEpoch());
    field->setFocus();
    field->setPlainText(text);
    QTest::keyClick(field, Qt::Key_Return);
    // Follows the first Return without waiting for the server, so it arrives while the first send
    // is still under way.
    QTest::keyClick(field, Qt::Key_Return);
    // An empty text is required as well, because not sending is also true before a send starts.
    ASSERT_TRUE(spinUntil([&] { return !view->store().isSendingComment() && view->store().newComment().isEmpty(); }));
    // Asks the server again instead of the page's store, so a second copy counts even if the card
    // does not show it.
    const auto bundle = await(Api::clientBundle(clients.at(3).id, token));
    ASSERT_TRUE(bundle.ok());
    const auto posted = std::count_if(bundle.value->comments.begin(), bundle.value->comments.end(),
                                      [&](const auto &c) { return c.text == text; });
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(field->toPlainText().isEmpty());
}

TEST_F(ClientPageDemo, DoubleClickApprovesRobotDraftOnce)
{
    const auto client = clientWith([](const auto &s) { return !s.nyufaDrafts().isEmpty(); });
    ASSERT_TRUE(client);
    auto view = open(*client);
    const auto before = view->store().nyufaDrafts().size();
    // value(0) gives null for an empty list, which the assertion below turns into a plain failure.
    auto *card = view->findChildren<ClientCard::DraftCard *>().value(0);
    ASSERT_TRUE(card);
    QPushButton *send = nullptr;
    for (auto *b : card->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Отправить клиенту"))
            send = b;
    ASSERT_TRUE(send);
    // The second click reaches the action through a button that has not been redrawn yet.
    emit send->clicked();
    // click() does nothing on a disabled button, while emitting the signal reaches the action
    // whatever the first press did to the button.
    emit send->clicked();
    ASSERT_TRUE(spinUntil([&] { return view->store().nyufaDrafts().size() < before; }));
    EXPECT_FALSE(view->store().error()) << "a second approve would fail with 409";
}

// Presses the heart twice, so the client ends with the mark she had before the test.
TEST_F(ClientPageDemo, FavouriteRoundTrips)
{
    auto view = open(clients.at(5));
    auto *heart = view->header()->favoriteButton();
    const bool before = ClientCard::isFavorite(view->store().client(), view->store().bundle());
    heart->click();
    // Waits for the reload to end as well as for the mark to change, so the next press starts from
    // a settled card.
    ASSERT_TRUE(spinUntil([&] {
        return !view->store().isLoading()
            && ClientCard::isFavorite(view->store().client(), view->store().bundle()) != before;
    }));
    // A client who was a favourite now has the hollow heart, any other the filled one.
    EXPECT_EQ(heart->symbol(), before ? QStringLiteral("heart") : QStringLiteral("heart.fill"));
    heart->click();
    ASSERT_TRUE(spinUntil([&] {
        return !view->store().isLoading()
            && ClientCard::isFavorite(view->store().client(), view->store().bundle()) == before;
    }));
}

// The steps build on each other: the link's address finds it again for the revoke check, and the
// saved password and its version are what the sent message and the result line must carry.
TEST_F(ClientPageDemo, CabinetAccessEndToEnd)
{
    const auto &client = clients.at(7);
    auto view = open(client);
    auto &store = view->store();
    auto *card = view->factsColumn()->card(QStringLiteral("Доступ клиента"));
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->isFolded());
    // The demo may already hold links for this client, so the new one is checked as one more than
    // before.
    const auto before = store.accessLinks().size();

    // A custom link with typed lifetime and uses.
    store.toggleAccessAdvanced();
    store.setCustomHours(QStringLiteral("+48"));
    store.setCustomMaxUses(QStringLiteral("3"));
    ASSERT_TRUE(await(store.createCustomLink()).ok());
    EXPECT_FALSE(store.access().error) << store.access().error.value_or(QString()).toStdString();
    ASSERT_TRUE(store.access().customLinkUrl);
    EXPECT_FALSE(store.access().customLinkUrl->isEmpty());
    ASSERT_EQ(store.accessLinks().size(), before + 1);
    // Found by its address, so the test does not depend on where the list puts a new link.
    const auto created = std::find_if(store.accessLinks().begin(), store.accessLinks().end(),
                                      [&](const auto &l) { return l.accessUrl == *store.access().customLinkUrl; });
    ASSERT_NE(created, store.accessLinks().end());
    EXPECT_TRUE(created->isActive);
    EXPECT_EQ(created->maxUses, 3);

    // Revoke it.
    ASSERT_TRUE(await(store.revokeLink(*created)).ok());
    // Looked up again instead of read through the earlier iterator, because the revoke changes
    // what the store holds.
    const auto revoked = std::find_if(store.accessLinks().begin(), store.accessLinks().end(),
                                      [&](const auto &l) { return l.accessUrl == *store.access().customLinkUrl; });
    ASSERT_NE(revoked, store.accessLinks().end());
    EXPECT_FALSE(revoked->isActive);

    // A new password, then the credentials by WhatsApp, twice in a row.
    ASSERT_TRUE(await(store.generateAndSavePassword()).ok());
    EXPECT_FALSE(store.access().savedPassword.isEmpty());
    EXPECT_GE(store.access().passwordVersion, 1);
    store.toggleAccessHistory();
    QApplication::processEvents();
    QPushButton *wa = nullptr;
    // Buttons with the "deleted" property are still children of the panel but no longer count;
    // pressing one would not test the button the user sees.
    for (auto *b : view->factsColumn()->accessPanel()->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("WA") && !b->property("deleted").toBool())
            wa = b;
    ASSERT_TRUE(wa);
    EXPECT_TRUE(wa->isEnabled());
    emit wa->clicked();
    // Sent by signal, so it reaches the action even if the first press has disabled the button.
    emit wa->clicked();
    // Both are needed: not sending alone would also hold before the send has begun.
    ASSERT_TRUE(spinUntil([&] { return !store.access().sendingCredentials && store.access().cabinetLinkResult; }));
    EXPECT_EQ(*store.access().cabinetLinkResult,
              QStringLiteral("Доступы (P%1) отправлены в WhatsApp").arg(store.access().passwordVersion));

    // Reads the messages the demo itself recorded, so a double send is counted even when the card
    // reports only one.
    Api::Request request = Api::request(QStringLiteral("/api/dorsa/messages"), token);
    const auto answer = await(Api::send(request));
    ASSERT_TRUE(answer.ok());
    const auto items = QJsonDocument::fromJson(answer.value->body).object().value("items").toArray();
    int forClient = 0;
    // Messages to other clients are skipped; each one to this client must carry the password just
    // saved.
    for (const auto &item : items)
        if (item.toObject().value("clientId").toString() == client.id) {
            ++forClient;
            EXPECT_TRUE(item.toObject().value("text").toString().contains(store.access().savedPassword));
        }
    EXPECT_EQ(forClient, 1) << "the demo records exactly one message";
    QApplication::processEvents();
    view->scrollArea()->ensureWidgetVisible(card, 0, 0);
    // Leaves the card's top 300 below the upper edge: a card at 1000 scrolls to 700. The scroll
    // bar itself keeps the value within its range.
    view->scrollArea()->verticalScrollBar()->setValue(card->mapTo(view->scrollArea()->widget(), QPoint(0, 0)).y() - 300);
    shoot(*view, QStringLiteral("clientcard-access-1440.png"));
}
