// The deal page's actions: against the demo school (a payment recorded once
// on a double click, a status change, a comment) and against the stub (one
// status change at a time, the payment path, failures in the error line).
#include "DemoSignIn.h"
#include "Await.h"
#include "DemoProcess.h"
#include "StubServer.h"
#include "api/Auth.h"
#include "deals/DealPageModel.h"
#include "deals/DealsListStore.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace TestSupport;
using Deals::DealPageModel;

namespace {

// Each test gets its own demo process and token, so the payments and comments one test records
// don't change the counts in another.
class DealPageDemo : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs with an empty
    // token.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startSignedIn(demo, token));
    }

    // The newest deal still waiting for its money.
    QString openDealId()
    {
        // ASSERT macros need a void function, so a failed read is noted with EXPECT and the caller
        // receives an empty id.
        const auto page = await(Api::deals(QStringLiteral("new"), 1, 5, token));
        EXPECT_TRUE(page.ok() && !page.value->items.isEmpty());
        return page.ok() && !page.value->items.isEmpty() ? page.value->items.first().id : QString();
    }

    DemoProcess demo;
    QString token;
};

} // namespace

// Both clicks are made before the event loop runs again, which is the worst case for a double
// payment. The guard therefore has to be set inside the first addPayment() call and not when its
// request is answered.
TEST_F(DealPageDemo, DoubleClickOnProvestiRecordsOnePayment)
{
    DealPageModel model(openDealId(), token);
    ASSERT_TRUE(await(model.load()).ok());
    ASSERT_TRUE(model.deal());
    const auto before = model.deal()->payments.size();
    const double outstanding = model.deal()->outstanding;
    ASSERT_GT(outstanding, 100);

    model.setShowAddPayment(true);
    // The comma is read as a decimal comma, so 100.5 is what the deal must show below.
    model.setPayAmount(QStringLiteral("100,5"));
    model.setPayMethod(QStringLiteral("p2p"));
    auto first = model.addPayment();
    // These hold as soon as addPayment() returns: the flag goes up before anything is awaited, and
    // the button's state follows it.
    EXPECT_TRUE(model.creatingPayment());
    EXPECT_FALSE(model.canSubmitPayment());
    auto second = model.addPayment(); // the second click of a double click
    // The second call ends without an error although it recorded nothing; that it was ignored
    // shows later, in the number of payments.
    ASSERT_TRUE(await(std::move(second)).ok());
    ASSERT_TRUE(await(std::move(first)).ok());
    ASSERT_TRUE(spinUntil([&] { return !model.creatingPayment(); }));

    ASSERT_TRUE(model.deal());
    // One payment more, not two, and the debt smaller by 100.5 once: from 5000, say, it would go
    // to 4899.5. The new payment is looked for at the front of the list, so the order is newest
    // first.
    EXPECT_EQ(model.deal()->payments.size(), before + 1);
    EXPECT_DOUBLE_EQ(model.deal()->outstanding, outstanding - 100.5);
    EXPECT_DOUBLE_EQ(model.deal()->payments.first().amount, 100.5);
    EXPECT_EQ(model.deal()->payments.first().method, QStringLiteral("p2p"));
    // Success empties the amount and closes the form, which keeps a later click from sending the
    // same sum again.
    EXPECT_TRUE(model.payAmount().isEmpty());
    EXPECT_FALSE(model.showAddPayment());
    EXPECT_EQ(model.payMethod(), QStringLiteral("p2p")); // kept for the next payment
    EXPECT_TRUE(model.payMarkPaid());
    EXPECT_FALSE(model.error());

    // the demo keeps it: a fresh page shows the same payments
    DealPageModel again(model.dealId(), token);
    ASSERT_TRUE(await(again.load()).ok());
    EXPECT_EQ(again.deal()->payments.size(), before + 1);
}

// Both actions must show in the model that made them and again in a second model that loads the
// deal afresh, which proves the demo stored them.
TEST_F(DealPageDemo, StatusChangeAndComment)
{
    DealPageModel model(openDealId(), token);
    ASSERT_TRUE(await(model.load()).ok());
    // The future is kept instead of awaited at once, so that the busy flag can be seen while the
    // request is under way.
    auto change = model.setStatus(QStringLiteral("test"));
    EXPECT_TRUE(model.changingStatus());
    ASSERT_TRUE(await(std::move(change)).ok());
    EXPECT_FALSE(model.changingStatus());
    ASSERT_TRUE(model.deal());
    EXPECT_EQ(model.deal()->status, QStringLiteral("test"));

    // The demo deal may already have comments, so the checks count from this number and not from
    // zero.
    const auto comments = model.comments().size();
    // Blanks and the line break at both ends are cut before sending, while the spaces between the
    // words stay. The stored text is compared without them below.
    model.setNewComment(QStringLiteral("  Перезвонить после 18:00 \n"));
    EXPECT_TRUE(model.canSendComment());
    auto send = model.sendComment();
    // The field still holds its text while the send waits, so it is the running send that turns
    // the button off. The second call must then finish without adding a comment, leaving the count
    // at one more than before.
    EXPECT_FALSE(model.canSendComment());
    auto returnAgain = model.sendComment(); // Return pressed while the send waits
    ASSERT_TRUE(await(std::move(returnAgain)).ok());
    ASSERT_TRUE(await(std::move(send)).ok());
    ASSERT_EQ(model.comments().size(), comments + 1);
    EXPECT_EQ(model.comments().last().text, QStringLiteral("Перезвонить после 18:00"));
    EXPECT_TRUE(model.newComment().isEmpty());

    DealPageModel again(model.dealId(), token);
    ASSERT_TRUE(await(again.load()).ok());
    EXPECT_EQ(again.deal()->status, QStringLiteral("test"));
    EXPECT_EQ(again.comments().size(), comments + 1);
}

// While one status change waits for its answer, another is dropped, not queued: "refunded" never
// reaches the server, even after "paid" has gone through.
TEST(DealPageStub, OneStatusChangeAtATime)
{
    StubServer stub;
    stub.makeCurrent();
    StubReply slow = StubReply::json("{}");
    // The delay keeps the first PATCH unanswered while the second call is made and awaited. With
    // an instant reply the two could simply run one after the other.
    slow.delayMs = 300;
    stub.on("PATCH", "/api/deals/d1/status", slow);
    // The PATCH answers with an empty object and this test never calls load(), so the deal seen at
    // the end comes from these reads, which the status change makes itself.
    stub.on("GET", "/api/deals/d1", StubReply::json(R"({"deal":{"id":"d1","status":"paid"}})"));
    stub.on("GET", "/api/deals/d1/comments", StubReply::json("[]"));

    DealPageModel model(QStringLiteral("d1"), QStringLiteral("tok"));
    auto first = model.setStatus(QStringLiteral("paid"));
    auto second = model.setStatus(QStringLiteral("refunded"));
    ASSERT_TRUE(await(std::move(second)).ok());
    ASSERT_TRUE(await(std::move(first)).ok());
    const auto patches = stub.requestsTo("/api/deals/d1/status");
    ASSERT_EQ(patches.size(), 1);
    // The bytes are compared to show which of the two changes was sent: the first one.
    EXPECT_EQ(patches[0].body, QByteArray(R"({"status":"paid"})"));
    EXPECT_EQ(model.deal()->status, QStringLiteral("paid"));

    // a failed change keeps the deal and shows the bare description
    stub.on("PATCH", "/api/deals/d1/status", StubReply::json("{}", 500));
    // The awaited result is ok even though the server answered 500. The model catches the failure
    // and puts it in error(), so callers have to look there and not at the future.
    ASSERT_TRUE(await(model.setStatus(QStringLiteral("test"))).ok());
    EXPECT_EQ(model.error(), QStringLiteral("Ошибка сервера (500)"));
    EXPECT_EQ(model.deal()->status, QStringLiteral("paid"));
    EXPECT_FALSE(model.changingStatus());
}

TEST(DealPageStub, PaymentPathAndFailures)
{
    StubServer stub;
    stub.makeCurrent();
    // The id holds a slash and a question mark. Left as they are, the first would split the path
    // into another segment and the second would begin a query, so both must arrive as %2F and %3F.
    stub.on("POST", "/api/deals/a%2Fb%3F/payments", StubReply::json(R"({"message":"Сделка закрыта"})", 409));
    DealPageModel model(QStringLiteral("a/b?"), QStringLiteral("tok"));

    // The button asks just whether the text reads as a number, and "0" does. The finite and
    // positive check comes later, inside addPayment(), which then finishes without a request and
    // without an error result.
    model.setPayAmount(QStringLiteral("0"));
    EXPECT_TRUE(model.canSubmitPayment()); // reads, but sends nothing
    ASSERT_TRUE(await(model.addPayment()).ok());
    model.setPayAmount(QStringLiteral("inf"));
    ASSERT_TRUE(await(model.addPayment()).ok());
    EXPECT_TRUE(stub.requests().isEmpty());

    model.setShowAddPayment(true);
    model.setPayAmount(QStringLiteral("1500"));
    model.setPayMarkPaid(false);
    ASSERT_TRUE(await(model.addPayment()).ok());
    // A single request also shows that a refused payment doesn't make the model read the deal
    // again.
    ASSERT_EQ(stub.requests().size(), 1);
    EXPECT_EQ(stub.last().path, QByteArray("/api/deals/a%2Fb%3F/payments"));
    // No method was chosen, so "cash" is the model's starting value. With the paid mark off, the
    // body has no status key at all. Comparing objects leaves the order of the keys out of it.
    EXPECT_EQ(QJsonDocument::fromJson(stub.last().body).object(),
              (QJsonObject{{"method", "cash"}, {"amount", 1500}}));
    // When the reply carries a message, that text is shown instead of one built from the code 409.
    EXPECT_EQ(model.error(), QStringLiteral("Сделка закрыта"));
    EXPECT_EQ(model.payAmount(), QStringLiteral("1500")); // the form keeps its inputs
    EXPECT_TRUE(model.showAddPayment());
    EXPECT_FALSE(model.creatingPayment());

    // a failed comment keeps the text; the error line shows why
    stub.on("POST", "/api/deals/a%2Fb%3F/comments", StubReply::json("{}", 500));
    model.setNewComment(QStringLiteral("текст"));
    ASSERT_TRUE(await(model.sendComment()).ok());
    EXPECT_EQ(model.newComment(), QStringLiteral("текст"));
    EXPECT_EQ(model.error(), QStringLiteral("Ошибка (500)"));
    // a gateway's 503 is checked first: the comments read again hold no
    // copy, so it was not stored, and the line says the gateway's words
    stub.on("POST", "/api/deals/a%2Fb%3F/comments",
            StubReply::json(R"({"message":"Сервис на обслуживании"})", 503));
    // This read is part of sendComment() after a 503: the model looks for its own text among the
    // stored comments before it calls the send a failure. The empty list settles that it failed,
    // so the text stays in the field.
    stub.on("GET", "/api/deals/a%2Fb%3F/comments", StubReply::json(R"({"items":[]})"));
    ASSERT_TRUE(await(model.sendComment()).ok());
    EXPECT_EQ(model.newComment(), QStringLiteral("текст"));
    EXPECT_EQ(model.error(), QStringLiteral("Сервис на обслуживании"));
    // One POST for the 500 and one for the 503: neither failure is followed by an automatic second
    // attempt, which could store the comment twice.
    EXPECT_EQ(stub.count("POST", "/api/deals/a%2Fb%3F/comments"), 2);

    // line breaks alone: the button is enabled, but nothing is sent
    stub.clear();
    // The button accepts a text of line breaks, but trimming leaves nothing of it, and
    // sendComment() stops before the network.
    model.setNewComment(QStringLiteral("\n\n"));
    EXPECT_TRUE(model.canSendComment());
    ASSERT_TRUE(await(model.sendComment()).ok());
    EXPECT_TRUE(stub.requests().isEmpty());
}

// The two reads of a page load weigh differently: without the deal there is nothing to show, while
// without the comments the deal still appears with an empty list.
TEST(DealPageStub, LoadStates)
{
    StubServer stub;
    stub.makeCurrent();
    stub.on("GET", "/api/deals/d2", StubReply::json(R"({"deal":{"id":"d2","dealNumber":"D-1024"}})"));
    stub.on("GET", "/api/deals/d2/comments", StubReply::json("{}", 500));
    DealPageModel model(QStringLiteral("d2"), QStringLiteral("tok"));
    EXPECT_TRUE(model.loading());
    ASSERT_TRUE(await(model.load()).ok());
    EXPECT_FALSE(model.loading());
    ASSERT_TRUE(model.deal());
    EXPECT_TRUE(model.comments().isEmpty());
    EXPECT_FALSE(model.error()); // a failed comments read is silent

    // The comments route still answers 500 here, so the error line below is the deal's own. Its
    // wording is fixed and doesn't carry the 404.
    stub.on("GET", "/api/deals/d2", StubReply::json("{}", 404));
    ASSERT_TRUE(await(model.load()).ok());
    EXPECT_FALSE(model.deal()); // a failed refresh drops the shown deal
    EXPECT_EQ(model.error(), QStringLiteral("Сделка не загрузилась"));
}

TEST(DealsListStub, LoadFilterAndSearch)
{
    StubServer stub;
    stub.makeCurrent();
    // One handler serves both cases by looking at the query, so the rows that come back depend on
    // the filter the store really sent.
    stub.on("GET", "/api/deals", [](const Httpd::Request &r) {
        if (r.queryValue("status") == "paid")
            return StubReply::json(R"({"items":[{"id":"2","status":"paid"}],"total":1})");
        return StubReply::json(R"({"items":[{"id":"1","User_Deal_clientIdToUser":{"firstName":"Алёна"}},{"id":"2"}],"total":250})");
    });
    Deals::DealsListStore store(QStringLiteral("tok"));
    EXPECT_TRUE(store.loading());
    ASSERT_TRUE(await(store.load()).ok());
    // The total is the server's number, 250, and not the two rows received: the list holds one
    // page of at most 100.
    EXPECT_EQ(store.total(), 250);
    EXPECT_EQ(store.items().size(), 2);
    // With no filter chosen the parameter is left out altogether, not sent empty.
    EXPECT_FALSE(stub.last().queryItems().hasQueryItem("status"));
    EXPECT_EQ(stub.last().queryValue("pageSize"), QStringLiteral("100"));
    // The query has е where the name has ё, and the two must match. The second row has no client,
    // so nothing in it fits.
    store.setQuery(QStringLiteral("алена"));
    ASSERT_EQ(store.filtered().size(), 1);
    EXPECT_EQ(store.total(), 250); // searching never changes the count

    // Choosing a filter starts the load by itself and hands back nothing to await, so the test
    // watches loading(). That works because the flag is already up when the call returns;
    // otherwise the wait would end at once on the old rows.
    store.selectFilter(QStringLiteral("paid"));
    ASSERT_TRUE(spinUntil([&] { return !store.loading(); }));
    EXPECT_EQ(stub.last().queryValue("status"), QStringLiteral("paid"));
    EXPECT_EQ(store.items().size(), 1);

    stub.on("GET", "/api/deals", StubReply::json("{}", 502));
    ASSERT_TRUE(await(store.load()).ok());
    EXPECT_EQ(store.error(), QStringLiteral("Ошибка сервера (502)"));
    EXPECT_EQ(store.items().size(), 1); // the last rows are kept
}

// Two loads overlap and the older one answers last: what shows is the newer
// one's answer, and loading ends only when both have ended.
TEST(DealsStaleAnswers, ListAndPageKeepTheNewerAnswer)
{
    StubServer stub;
    stub.makeCurrent();
    // The counter is shared with the handler, which keeps its own pointer to it, so the handler
    // can tell the first request from the later ones.
    auto listCalls = std::make_shared<int>(0);
    stub.on("GET", "/api/deals", [listCalls](const Httpd::Request &) {
        // The first request is answered 400 ms late and with different rows. If the store took
        // whichever answer came last, the single "old" row would replace the two new ones.
        if ((*listCalls)++ == 0) {
            StubReply old = StubReply::json(R"({"items":[{"id":"old"}],"total":1})");
            old.delayMs = 400;
            return old;
        }
        return StubReply::json(R"({"items":[{"id":"new1"},{"id":"new2"}],"total":2})");
    });
    Deals::DealsListStore store(QStringLiteral("tok"));
    auto older = store.load();
    // The older request has to reach the stub before the newer one is sent, or the slow reply
    // might go to the wrong load.
    ASSERT_TRUE(spinUntil([&] { return stub.requests().size() == 1; }));
    ASSERT_TRUE(await(store.load()).ok());
    ASSERT_TRUE(await(std::move(older)).ok());
    ASSERT_EQ(store.items().size(), 2);
    EXPECT_EQ(store.items()[0].id, QStringLiteral("new1"));
    EXPECT_EQ(store.total(), 2);
    EXPECT_FALSE(store.loading());

    auto dealCalls = std::make_shared<int>(0);
    stub.on("GET", "/api/deals/d1", [dealCalls](const Httpd::Request &) {
        if ((*dealCalls)++ == 0) {
            StubReply old = StubReply::json(R"({"deal":{"id":"d1","status":"new"}})");
            old.delayMs = 400;
            return old;
        }
        return StubReply::json(R"({"deal":{"id":"d1","status":"paid"}})");
    });
    stub.on("GET", "/api/deals/d1/comments", StubReply::json("[]"));
    DealPageModel model(QStringLiteral("d1"), QStringLiteral("tok"));
    auto olderPage = model.load();
    // A page load reads the comments as well, so requests are counted for the deal's path alone
    // and not for the whole stub.
    ASSERT_TRUE(spinUntil([&] { return stub.requestsTo("/api/deals/d1").size() == 1; }));
    ASSERT_TRUE(await(model.load()).ok());
    // The newer load has finished, yet the flag stays up: it follows the number of running loads,
    // not the latest one.
    EXPECT_TRUE(model.loading()) << "the older load still runs";
    ASSERT_TRUE(await(std::move(olderPage)).ok());
    ASSERT_TRUE(model.deal());
    EXPECT_EQ(model.deal()->status, QStringLiteral("paid"));
    EXPECT_FALSE(model.loading());
}

TEST(DealsListStub, AStatusChangedOnTheDealPageReachesTheList)
{
    StubServer stub;
    stub.makeCurrent();
    // The handlers below share this variable. The PATCH turns it to "paid", and from then on the
    // list route reports the new status, as a real server would.
    QString status = QStringLiteral("new");
    stub.on("GET", "/api/deals", [&status](const Httpd::Request &) {
        return StubReply::json(QStringLiteral(R"({"items":[{"id":"d1","status":"%1"}],"total":1})").arg(status).toUtf8());
    });
    stub.on("PATCH", "/api/deals/d1/status", [&status](const Httpd::Request &) {
        status = QStringLiteral("paid");
        return StubReply::json("{}");
    });
    stub.on("GET", "/api/deals/d1", StubReply::json(R"({"deal":{"id":"d1","status":"paid"}})"));
    stub.on("GET", "/api/deals/d1/comments", StubReply::json("[]"));

    Deals::DealsListStore list(QStringLiteral("tok"));
    ASSERT_TRUE(await(list.load()).ok());
    ASSERT_EQ(list.items().size(), 1);
    EXPECT_EQ(list.items().first().status, QStringLiteral("new"));

    {
        // The page lives in its own scope and is gone before the wait below, so the list's update
        // can't depend on the page staying open.
        DealPageModel page(QStringLiteral("d1"), QStringLiteral("tok"));
        ASSERT_TRUE(await(page.setStatus(QStringLiteral("paid"))).ok());
    } // back to the list
    // Both conditions are needed: before the list's new read starts, loading() is already false
    // while the row still says "new".
    ASSERT_TRUE(spinUntil([&] { return !list.loading() && list.items().first().status == QStringLiteral("paid"); }))
        << "the list shows the new status without a manual refresh";
}
