// The palette's server search: one request 280 ms after the last keystroke
// (on a hand-driven clock), only for 2 or more non-blank characters, answers
// for older texts dropped, failures shown as no hits. Against the scripted
// stub server through the real global-search call.
#include "Await.h"
#include "ManualScheduler.h"
#include "StubServer.h"
#include "window/PaletteSearch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Window;
using namespace TestSupport;

namespace {

// Builds a reply with a single hit in the "deals" group. The hit's title repeats the query, so a
// test can tell from the title alone which request an answer belongs to: "анна" comes back as
// "Сделка анна".
QByteArray answerFor(const QString &text)
{
    QJsonObject item{{"id", "7"}, {"type", "deal"}, {"title", "Сделка " + text}, {"href", "/admin/deals/7"}};
    QJsonObject root{{"deals", QJsonObject{{"items", QJsonArray{item}}}}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

class PaletteSearchFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        stub.makeCurrent();
        // Each text gets its own answer; "slow" ones come late.
        stub.on("GET", "/api/admin/search", [this](const Httpd::Request &req) {
            const QString q = req.queryValue(QStringLiteral("q"));
            StubReply reply = StubReply::json(answerFor(q));
            if (q.startsWith(QStringLiteral("slow")))
                reply.delayMs = 400;
            // Replaces the whole reply rather than just its status, so the hit built above is gone
            // and the body holds no groups at all.
            if (q == QStringLiteral("broken"))
                reply = StubReply::json("{}", 500);
            return reply;
        });
    }

    // Gives the query of each recorded search, repeats included, so comparing the list checks how
    // many requests went out and in what order as well as their text.
    QStringList searchedTexts() const
    {
        QStringList out;
        for (const Httpd::Request &r : stub.requestsTo("/api/admin/search"))
            out << r.queryValue(QStringLiteral("q"));
        return out;
    }

    StubServer stub;
    ManualScheduler clock;
    // Read through the lambda below whenever the search asks for it, so a test can change or reset
    // it after the fixture is built.
    std::optional<QString> token = QStringLiteral("tok-1");
    // Declared last so that it is destroyed first, while the token and the clock it uses still
    // exist.
    PaletteSearch search{[this] { return token; }, &clock};
};

} // namespace

TEST_F(PaletteSearchFixture, TypingQuicklySendsOneRequest280msAfterTheLastKeystroke)
{
    search.onQueryChange(QStringLiteral("ан"));
    clock.advance(100);
    search.onQueryChange(QStringLiteral("анн"));
    clock.advance(100);
    search.onQueryChange(QStringLiteral(" анна "));
    // The keystrokes came at 0, 100 and 200 ms, so the clock now stands at 479. A wait counted
    // from the first would have ended at 280 and one from the second at 380; a task still pending
    // shows that each keystroke starts the wait again.
    clock.advance(279);
    EXPECT_TRUE(search.hasTask());
    EXPECT_FALSE(search.serverLoading());
    // Gives a request sent too early the chance to reach the stub; without this the empty list
    // would prove little.
    QCoreApplication::processEvents();
    EXPECT_TRUE(stub.requestsTo("/api/admin/search").isEmpty());

    clock.advance(1); // 280 ms after the last keystroke
    EXPECT_TRUE(search.serverLoading());
    ASSERT_TRUE(spinUntil([&] { return !search.serverLoading(); }));
    // The text as typed, untrimmed; the token as bearer.
    EXPECT_EQ(searchedTexts(), QStringList{QStringLiteral(" анна ")});
    EXPECT_EQ(stub.last().header("authorization"), QByteArray("Bearer tok-1"));
    // Stops the test here if there is no hit, since the next line reads the first one.
    ASSERT_EQ(search.serverHits().size(), 1);
    // Two spaces: one ends the stub's prefix, the other begins the query.
    EXPECT_EQ(search.serverHits()[0].title, QStringLiteral("Сделка  анна "));
    EXPECT_FALSE(search.hasTask());
}

TEST_F(PaletteSearchFixture, FewerThanTwoNonBlankCharactersClearAtOnceAndAskNothing)
{
    // Puts a hit on show first, so that the first round of the loop has something to clear.
    search.onQueryChange(QStringLiteral("ан"));
    clock.advance(280);
    ASSERT_TRUE(spinUntil([&] { return !search.serverHits().isEmpty(); }));

    // One letter, one letter among blanks, and a null string: each has fewer than two characters
    // that count.
    for (const QString &text : {QStringLiteral("а"), QStringLiteral(" а \t"), QString()}) {
        stub.clear();
        // Leaves a search waiting, which the short text must then call off. The 1000 ms below go
        // well past the 280 ms wait, so a task left behind would fire and be seen.
        search.onQueryChange(QStringLiteral("ан"));
        search.onQueryChange(text);
        EXPECT_TRUE(search.serverHits().isEmpty());
        EXPECT_FALSE(search.serverLoading());
        EXPECT_FALSE(search.hasTask());
        clock.advance(1000);
        QCoreApplication::processEvents();
        EXPECT_TRUE(stub.requestsTo("/api/admin/search").isEmpty()) << text.toStdString();
    }
}

TEST_F(PaletteSearchFixture, AnAnswerForAnOlderTextNeverReplacesANewerOne)
{
    search.onQueryChange(QStringLiteral("slow-ан"));
    clock.advance(280); // the slow request goes out
    search.onQueryChange(QStringLiteral("анна"));
    // The earlier hits stay while the new search waits; the spinner stays on.
    EXPECT_TRUE(search.serverLoading());
    clock.advance(280);
    // No hits were shown before this, so the first to appear come from whichever answer was
    // accepted; the title then tells which one that was.
    ASSERT_TRUE(spinUntil([&] { return !search.serverHits().isEmpty(); }));
    EXPECT_EQ(search.serverHits()[0].title, QStringLiteral("Сделка анна"));
    EXPECT_FALSE(search.serverLoading());

    // The slow answer for the older text arrives afterwards and is dropped.
    ASSERT_TRUE(spinUntil([&] { return stub.requestsTo("/api/admin/search").size() == 2; }));
    // Lets the delayed answer come in before the hits are checked again; checked at once, they
    // would look right even if it replaced them later.
    waitUntilIdle();
    EXPECT_EQ(search.serverHits()[0].title, QStringLiteral("Сделка анна"));
    EXPECT_EQ(searchedTexts(), (QStringList{"slow-ан", "анна"}));
}

TEST_F(PaletteSearchFixture, CancelLeavesWhatIsShownAndDropsTheAnswer)
{
    search.onQueryChange(QStringLiteral("slow-1"));
    clock.advance(280);
    EXPECT_TRUE(search.serverLoading());
    search.cancel();
    waitUntilIdle();
    EXPECT_TRUE(search.serverHits().isEmpty());
    EXPECT_TRUE(search.serverLoading()); // as it was: cancelled searches publish nothing
    // Cancelling left the spinner on; resetting is what turns it off.
    search.reset();
    EXPECT_FALSE(search.serverLoading());
}

TEST_F(PaletteSearchFixture, AFailingSearchClearsTheServerHitsWithoutAMessage)
{
    // A successful search comes first, so that the empty list at the end shows hits being removed
    // and not merely never arriving.
    search.onQueryChange(QStringLiteral("анна"));
    clock.advance(280);
    ASSERT_TRUE(spinUntil([&] { return !search.serverHits().isEmpty(); }));
    search.onQueryChange(QStringLiteral("broken"));
    clock.advance(280);
    ASSERT_TRUE(spinUntil([&] { return !search.serverLoading(); }));
    EXPECT_TRUE(search.serverHits().isEmpty());
}

TEST_F(PaletteSearchFixture, WithoutATokenNothingIsSentAndNoSpinner)
{
    token.reset();
    search.onQueryChange(QStringLiteral("анна"));
    // The full wait runs out, so it is the missing token and not the delay that keeps the request
    // back.
    clock.advance(280);
    EXPECT_FALSE(search.serverLoading());
    EXPECT_FALSE(search.hasTask());
    QCoreApplication::processEvents();
    EXPECT_TRUE(stub.requestsTo("/api/admin/search").isEmpty());
}

// Does without the fixture because the search has to die before the stub and the clock do; the
// inner block ends its life while the reply is still held back.
TEST(PaletteSearchLifetime, AnswerAfterTheSearchIsGoneIsIgnored)
{
    StubServer stub;
    stub.makeCurrent();
    stub.on("GET", "/api/admin/search", [](const Httpd::Request &) {
        StubReply r = StubReply::json(answerFor(QStringLiteral("x")));
        r.delayMs = 200;
        return r;
    });
    ManualScheduler clock;
    {
        PaletteSearch search([] { return std::optional<QString>(QStringLiteral("t")); }, &clock);
        search.onQueryChange(QStringLiteral("анна"));
        // Sends the request before the block ends; otherwise only a waiting task would be left at
        // destruction, not an answer on its way.
        clock.advance(280);
        EXPECT_TRUE(search.serverLoading());
    }
    // The request finishes after its owner is gone: nothing touches it.
    ASSERT_TRUE(spinUntil([&] { return stub.requestsTo("/api/admin/search").size() == 1; }));
    // Nothing is checked after this: the test passes by living through the late answer.
    waitUntilIdle();
}
