// The client card's store against the scripted stub: the seven parallel
// loads, stale answers dropped, and writes that happen once.
#include "Await.h"
#include "StubServer.h"
#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "HangingWrite.h"
#include "CardClient.h"
#include "clientcard/ClientCardStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>

using namespace TestSupport;
using ClientCard::ClientCardStore;

namespace {

// A delayed reply keeps a request in flight, so a test can act while the call is still running.
StubReply delayed(const QByteArray &body, int ms, int status = 200)
{
    StubReply r = StubReply::json(body, status);
    r.delayMs = ms;
    return r;
}

// Each test starts with a good answer for all seven loads and overrides only the routes it cares
// about; registering a route again replaces its earlier reply. The store sends nothing when it is
// built, so SetUp can still register routes after the members exist.
class ClientCardStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stub.makeCurrent();
        stub.on("GET", kCardBase, StubReply::json(R"({"firstName":"Анна","lastName":"Петрова","tags":[]})"));
        stub.on("GET", kCardBase + "/timeline",
                StubReply::json(R"({"items":[{"id":"e1","kind":"messageIn","at":"2026-03-01T10:00:00Z","title":"Привет"}]})"));
        stub.on("GET", kCardBase + "/available-channels",
                StubReply::json(R"({"channels":[{"instance":"w1","label":"WA","threadId":"ext:wa:7900","existingThread":true}]})"));
        stub.on("GET", kCardBase + "/payments", StubReply::json(R"({"items":[{"id":"p1","amount":1000,"status":"paid"}]})"));
        stub.on("GET", "/api/bonuses/admin/balance/c1", StubReply::json(R"({"balance":10,"totalEarned":20,"totalSpent":10})"));
        stub.on("GET", kCardBase + "/access-links", StubReply::json(R"({"links":[{"id":"l1","accessUrl":"https://x/l1"}]})"));
        // Two pending drafts are needed so that one can be decided while the other is still being
        // sent.
        stub.on("GET", "/api/crm/lead-follow-up/late-drafts",
                StubReply::json(R"([{"id":"d1","status":"pending","draft":"Текст","wave":2},{"id":"d2","status":"pending","draft":"Второй"}])"));
    }


    // Declared before the store, so it is destroyed after it and stays alive for as long as the
    // store does.
    StubServer stub;
    ClientCardStore store{cardClient(), [] { return QStringLiteral("tk"); }};
};

} // namespace

TEST_F(ClientCardStoreTest, NewStoreStartsInItsInitialState)
{
    // Loading is already true before load() is called, so a new card does not first look like a
    // finished, empty one.
    EXPECT_TRUE(store.isLoading());
    EXPECT_FALSE(store.bundle());
    EXPECT_EQ(store.historyShownCount(), 20);
    for (const char *title : {"Зацепки", "Платежи", "Задачи", "Теги", "Офферы и счета", "Работа системы"})
        EXPECT_TRUE(store.isCollapsed(QString::fromUtf8(title))) << title;
    // A section outside the collapsed set starts open.
    EXPECT_FALSE(store.isCollapsed(QStringLiteral("Диалоги")));
    EXPECT_FALSE(store.chatThreadId());
    EXPECT_FALSE(store.nyufaEditId());
    store.toggleCollapsed(QStringLiteral("Теги"));
    EXPECT_FALSE(store.isCollapsed(QStringLiteral("Теги")));
    store.toggleCollapsed(QStringLiteral("Теги"));
    EXPECT_TRUE(store.isCollapsed(QStringLiteral("Теги")));
}

TEST_F(ClientCardStoreTest, LoadFillsEverythingFromSevenRequests)
{
    // The task's ok() only says that it ran to its end. Failed requests are reported through
    // error(), which is why tests with failing replies also expect ok() here.
    ASSERT_TRUE(await(store.load()).ok());
    EXPECT_FALSE(store.isLoading());
    EXPECT_FALSE(store.error());
    ASSERT_TRUE(store.bundle());
    EXPECT_EQ(store.bundle()->lastName, QStringLiteral("Петрова"));
    EXPECT_EQ(store.events().size(), 1);
    EXPECT_EQ(store.channels().size(), 1);
    EXPECT_EQ(store.payments().size(), 1);
    ASSERT_TRUE(store.bonus());
    EXPECT_EQ(store.bonus()->balance, 10);
    EXPECT_EQ(store.accessLinks().size(), 1);
    EXPECT_EQ(store.nyufaDrafts().size(), 2);
    // The exact count also catches a load that is repeated or sent twice.
    EXPECT_EQ(stub.requests().size(), 7);
    for (const auto &r : stub.requests())
        EXPECT_EQ(r.header("authorization"), "Bearer tk");
}

TEST_F(ClientCardStoreTest, FailedRecordReportedOnlyAfterAllSevenEnded)
{
    stub.on("GET", kCardBase, StubReply::json("{}", 500));
    // This is the slowest of the seven, so the record's failure is known well before the load as a
    // whole can end.
    stub.on("GET", kCardBase + "/access-links", delayed(R"({"links":[]})", 400));
    bool errorSeenEarly = false;
    // The handler catches an error that is set briefly and too soon, which the checks between the
    // awaits could miss.
    QObject::connect(&store, &ClientCardStore::errorChanged, [&] {
        if (store.error() && stub.requestsTo(kCardBase + "/access-links").isEmpty())
            errorSeenEarly = true;
    });
    auto task = store.load();
    // Events arriving while access-links is still pending show that each list is filled as its own
    // answer comes, without waiting for the rest.
    ASSERT_TRUE(spinUntil([&] { return !store.events().isEmpty(); }));
    EXPECT_FALSE(store.error()) << "the message waits for the slow call";
    EXPECT_TRUE(store.isLoading());
    ASSERT_TRUE(await(std::move(task)).ok());
    EXPECT_FALSE(errorSeenEarly);
    EXPECT_EQ(store.error(), QStringLiteral("Карточка не загрузилась"));
    EXPECT_FALSE(store.isLoading());
    EXPECT_EQ(store.payments().size(), 1) << "the other loads still fill their lists";
}

TEST_F(ClientCardStoreTest, OlderLoadNeverOverwritesNewerRecord)
{
    // The counter tells the two loads apart, since both ask for the same route.
    int calls = 0;
    stub.on("GET", kCardBase, [&](const Httpd::Request &) {
        ++calls;
        // The first load's record arrives last.
        return calls == 1 ? delayed(R"({"firstName":"Старая"})", 400) : StubReply::json(R"({"firstName":"Новая"})");
    });
    auto first = store.load();
    auto second = store.load();
    ASSERT_TRUE(await(std::move(second)).ok());
    // Waiting for the first load as well is essential: without it the test could end before the
    // old record arrives, and would prove nothing about dropping it.
    ASSERT_TRUE(await(std::move(first)).ok());
    ASSERT_TRUE(store.bundle());
    EXPECT_EQ(store.bundle()->firstName, QStringLiteral("Новая"));
    EXPECT_FALSE(store.isLoading());
}

TEST_F(ClientCardStoreTest, CommentPostsOnceOnDoubleSend)
{
    // The delay keeps the first post running when the second send is made.
    stub.on("POST", kCardBase + "/comments", delayed("{}", 150));
    store.setNewComment(QStringLiteral("\n Позвонить завтра \n"));
    auto first = store.sendComment();
    // The flag is set before sendComment() returns, not when the reply comes. That is what lets an
    // immediate second call be refused.
    EXPECT_TRUE(store.isSendingComment());
    // The refused call still ends with ok(); it simply posts nothing.
    auto second = store.sendComment();
    ASSERT_TRUE(await(std::move(second)).ok());
    ASSERT_TRUE(await(std::move(first)).ok());
    ASSERT_EQ(stub.count("POST", kCardBase + "/comments"), 1);
    const auto body = QJsonDocument::fromJson(stub.requestsTo(kCardBase + "/comments").first().body).object();
    EXPECT_EQ(body.value("text").toString(), QStringLiteral("Позвонить завтра"));
    EXPECT_TRUE(store.newComment().isEmpty());
    EXPECT_FALSE(store.isSendingComment());
    // The test never calls load(), so this one read can only come from the comment.
    EXPECT_EQ(stub.count("GET", kCardBase), 1) << "the record is read again after the comment";
}

TEST_F(ClientCardStoreTest, FailedCommentKeepsTheText)
{
    stub.on("POST", kCardBase + "/comments", StubReply::json("{}", 500));
    store.setNewComment(QStringLiteral("Текст"));
    ASSERT_TRUE(await(store.sendComment()).ok());
    // The field is cleared only after a successful post, so the text can be sent again.
    EXPECT_EQ(store.newComment(), QStringLiteral("Текст"));
    EXPECT_FALSE(store.isSendingComment());
    store.setNewComment(QStringLiteral("\n\n"));
    ASSERT_TRUE(await(store.sendComment()).ok());
    // The one post counted here is the failed one from above.
    EXPECT_EQ(stub.count("POST", kCardBase + "/comments"), 1) << "line breaks only send nothing";
}

TEST_F(ClientCardStoreTest, ChatReplySendsOnceAndReloads)
{
    // The routes use the long "ext:whatsapp:" form while openChat() is given "ext:wa:". The id is
    // normalised for the request only, and chatThreadId() keeps the short form.
    stub.on("GET", "/api/admin/inbox/ext:whatsapp:7900/messages",
            StubReply::json(R"({"messages":[{"id":"m1","text":"Здравствуйте","direction":"inbound"}]})"));
    stub.on("POST", "/api/admin/inbox/ext:whatsapp:7900/reply", delayed("{}", 150));
    ASSERT_TRUE(await(store.openChat(QStringLiteral("ext:wa:7900"), QStringLiteral("WA"), QStringLiteral("m1"))).ok());
    EXPECT_EQ(store.chatThreadId(), QStringLiteral("ext:wa:7900")) << "the id is kept as given";
    EXPECT_EQ(store.chatMessages().size(), 1);
    EXPECT_EQ(store.highlightedMessageId(), QStringLiteral("m1"));

    store.setChatText(QStringLiteral("Добрый день"));
    auto first = store.sendChat();
    auto second = store.sendChat(); // Return while the first is running
    ASSERT_TRUE(await(std::move(second)).ok());
    ASSERT_TRUE(await(std::move(first)).ok());
    EXPECT_EQ(stub.count("POST", "/api/admin/inbox/ext:whatsapp:7900/reply"), 1);
    EXPECT_TRUE(store.chatText().isEmpty());
    EXPECT_FALSE(store.isChatSending());
    // One read comes from opening the chat and one from the reply that went through; the refused
    // second send adds none.
    EXPECT_EQ(stub.count("GET", "/api/admin/inbox/ext:whatsapp:7900/messages"), 2);

    store.setChatText(QStringLiteral("\n\n"));
    ASSERT_TRUE(await(store.sendChat()).ok());
    EXPECT_EQ(stub.count("POST", "/api/admin/inbox/ext:whatsapp:7900/reply"), 1) << "line breaks only send nothing";
    // Text that was not sent stays in the field, unlike after a successful reply.
    EXPECT_EQ(store.chatText(), QStringLiteral("\n\n"));
}

TEST_F(ClientCardStoreTest, LateListOfAnotherDialogIsDropped)
{
    stub.on("GET", "/api/admin/inbox/slow/messages", delayed(R"({"messages":[{"id":"old"}]})", 400));
    stub.on("GET", "/api/admin/inbox/fast/messages", StubReply::json(R"({"messages":[{"id":"new"}]})"));
    // Opened first and not awaited, so its list arrives after the other dialog has taken over.
    auto slow = store.openChat(QStringLiteral("slow"), QStringLiteral("A"));
    ASSERT_TRUE(await(store.openChat(QStringLiteral("fast"), QStringLiteral("B"))).ok());
    // The late answer has to be in before the checks, or the list would look right merely because
    // nothing had overwritten it yet.
    ASSERT_TRUE(await(std::move(slow)).ok());
    EXPECT_EQ(store.chatThreadId(), QStringLiteral("fast"));
    ASSERT_EQ(store.chatMessages().size(), 1);
    EXPECT_EQ(store.chatMessages().first().id, QStringLiteral("new"));
}

TEST_F(ClientCardStoreTest, ApproveRunsOncePerDraftWhileAnotherDraftIsDecided)
{
    ASSERT_TRUE(await(store.load()).ok());
    // The delay must outlast the whole decision on d2, so that d1 is still busy when it is
    // checked.
    stub.on("POST", "/api/crm/lead-follow-up/late-drafts/d1/approve", delayed("{}", 300));
    stub.on("POST", "/api/crm/lead-follow-up/late-drafts/d2/skip", StubReply::json("{}"));
    // Both drafts are copied before any decision, so they stay valid even if the store replaces
    // its list meanwhile.
    const auto d1 = store.nyufaDrafts()[0];
    const auto d2 = store.nyufaDrafts()[1];
    auto approve = store.nyufaDecide(d1, true);
    ASSERT_TRUE(await(store.nyufaDecide(d2, false)).ok());
    // Busy is tracked for each draft by its id. A single shared flag would be cleared when d2
    // finishes, and the repeated approve of d1 would then go out twice.
    EXPECT_TRUE(store.isDraftBusy(d1.id)) << "the second decision must not free the first draft";
    ASSERT_TRUE(await(store.nyufaDecide(d1, true)).ok()); // refused while busy
    ASSERT_TRUE(await(std::move(approve)).ok());
    EXPECT_EQ(stub.count("POST", "/api/crm/lead-follow-up/late-drafts/d1/approve"), 1);
    EXPECT_FALSE(store.isDraftBusy(d1.id));
}

TEST_F(ClientCardStoreTest, EditedDraftSentUntrimmedAndFailureKeepsEditing)
{
    ASSERT_TRUE(await(store.load()).ok());
    const auto d1 = store.nyufaDrafts()[0];
    // The server's own message is what ends up in error() when the reply carries one.
    stub.on("POST", "/api/crm/lead-follow-up/late-drafts/d1/approve",
            StubReply::json(R"({"message":"Черновик уже отправлен"})", 409));
    store.startEditing(d1);
    EXPECT_EQ(store.nyufaEditText(), QStringLiteral("Текст"));
    // The outer spaces and the line break are there on purpose: comments and chat replies are
    // trimmed, an edited draft is not.
    store.setNyufaEditText(QStringLiteral("  Исправлено \n"));
    ASSERT_TRUE(await(store.nyufaDecide(d1, true, store.nyufaEditText())).ok());
    // The last request being the approve itself shows that the failed decision did not read the
    // drafts again.
    const auto body = QJsonDocument::fromJson(stub.last().body).object();
    EXPECT_EQ(body.value("text").toString(), QStringLiteral("  Исправлено \n"));
    EXPECT_EQ(store.error(), QStringLiteral("Черновик уже отправлен"));
    EXPECT_EQ(store.nyufaEditId(), d1.id) << "a failed decision stays in editing mode";
    EXPECT_EQ(store.nyufaEditText(), QStringLiteral("  Исправлено \n"));
    EXPECT_FALSE(store.isDraftBusy(d1.id));

    stub.on("POST", "/api/crm/lead-follow-up/late-drafts/d1/approve", StubReply::json("{}"));
    // The list now lacks d1, so a single remaining draft proves that success reads the drafts
    // again.
    stub.on("GET", "/api/crm/lead-follow-up/late-drafts", StubReply::json(R"([{"id":"d2","status":"pending"}])"));
    ASSERT_TRUE(await(store.nyufaDecide(d1, true, store.nyufaEditText())).ok());
    EXPECT_FALSE(store.nyufaEditId());
    ASSERT_EQ(store.nyufaDrafts().size(), 1);
    EXPECT_EQ(store.nyufaDrafts().first().id, QStringLiteral("d2"));
}

TEST_F(ClientCardStoreTest, FavouriteToggleAddsThenReloads)
{
    stub.on("POST", kCardBase + "/tags", StubReply::json("{}"));
    // No load has run, so the store decides without a bundle. The mark is not set yet, hence the
    // POST that adds it.
    ASSERT_TRUE(await(store.toggleFavorite()).ok());
    ASSERT_EQ(stub.count("POST", kCardBase + "/tags"), 1);
    EXPECT_EQ(QJsonDocument::fromJson(stub.requestsTo(kCardBase + "/tags").first().body).object().value("tag").toString(),
              QStringLiteral("избранное"));
    EXPECT_EQ(stub.count("GET", kCardBase + "/timeline"), 1) << "the whole card loads again";

    // The reloaded record still has an empty tag list, so the second toggle posts an add again and
    // meets the refusal.
    stub.on("POST", kCardBase + "/tags", StubReply::json(R"({"message":"Нет прав"})", 403));
    ASSERT_TRUE(await(store.toggleFavorite()).ok());
    EXPECT_TRUE(store.error().has_value());
    EXPECT_EQ(stub.count("GET", kCardBase + "/timeline"), 1) << "no reload after a failure";
}

TEST_F(ClientCardStoreTest, AddTagSendsNormalisedTag)
{
    stub.on("POST", kCardBase + "/tags", StubReply::json("{}"));
    store.setNewTag(QStringLiteral("  ##a "));
    ASSERT_TRUE(await(store.addTag()).ok());
    // The last request may be a GET from the reload that follows, which has no tag in its body. In
    // that case the body is taken from the recorded POST.
    EXPECT_EQ(QJsonDocument::fromJson(stub.last().method == "GET" ? stub.requestsTo(kCardBase + "/tags").first().body
                                                                   : stub.last().body)
                  .object()
                  .value("tag")
                  .toString(),
              QStringLiteral("#a"));
    EXPECT_TRUE(store.newTag().isEmpty());
    // After trimming and dropping the # nothing is left, so no request is made and the count below
    // stays at 1.
    store.setNewTag(QStringLiteral(" # "));
    ASSERT_TRUE(await(store.addTag()).ok());
    EXPECT_EQ(stub.count("POST", kCardBase + "/tags"), 1);
    EXPECT_EQ(store.newTag(), QStringLiteral(" # ")) << "nothing sent, the field keeps what was typed";
}

// The demo school frozen (SIGSTOP) after sign-in: the card's seven calls get
// no byte back. The load ends when their own time-out runs out, the card
// says it did not load, and the client handed over by the list stays shown.
TEST(FrozenServer, CardLoadEndsInItsFailureKeepingTheClient)
{
    TestSupport::DemoProcess demo;
    QString token;
    TestSupport::startSignedIn(demo, token);
    // Set only after sign-in, so that starting the demo and signing in keep their usual time-outs.
    TestSupport::ShortTimeouts shortTimeouts(1000);
    // A stopped process keeps its sockets open, so the calls hang until they time out; killing it
    // would make them fail at once and test another path.
    ASSERT_EQ(::kill(pid_t(demo.pid()), SIGSTOP), 0);
    // A shared_ptr runs its deleter even for a null pointer, so this works as a scope guard. Being
    // declared after demo it runs first, and the process is resumed before demo is torn down, also
    // when an ASSERT leaves the test early.
    const std::shared_ptr<void> resume(nullptr, [&demo](void *) { ::kill(pid_t(demo.pid()), SIGCONT); });

    ClientCard::ClientCardStore store(TestSupport::cardClient(), [token] { return token; });
    ASSERT_TRUE(TestSupport::await(store.load()).ok());
    EXPECT_FALSE(store.isLoading());
    EXPECT_EQ(store.error().value_or(QString()), QStringLiteral("Карточка не загрузилась"));
    // The client given to the constructor does not depend on the record, so it survives a load in
    // which nothing arrived.
    EXPECT_EQ(store.client().id, TestSupport::cardClient().id);
}
