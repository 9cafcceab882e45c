// The console's state against the scripted stub: the six reads of a reload,
// which answer shapes are taken, the save body and the answers a save takes,
// and the decisions with their guards.
#include "Await.h"
#include "StubServer.h"
#include "HangingWrite.h"
#include "TestSession.h"
#include "robot/RobotStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace Robot;
using namespace TestSupport;

namespace {

// Replies are scripted by path without the query, so one entry serves both "date=yesterday" and
// "date=7d".
const QByteArray kStats = "/api/crm/lead-follow-up/stats";
const QByteArray kCases = "/api/crm/lead-follow-up/cases";
const QByteArray kLog = "/api/crm/lead-follow-up/log";
const QByteArray kAnalytics = "/api/crm/lead-follow-up/analytics";
const QByteArray kConfig = "/api/crm/lead-follow-up/config";
const QByteArray kDrafts = "/api/crm/lead-follow-up/late-drafts";

// Bodies are compared as parsed objects, so the order of members and the spacing do not matter.
QJsonObject obj(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

class RobotStoreTest : public ::testing::Test {
protected:
    // Answers every read with a good shape; tests replace single answers.
    void SetUp() override
    {
        auto &stub = ts.stub();
        stub.on("GET", kStats, StubReply::json(R"({"total":5,"sent":3})"));
        stub.on("GET", kCases, StubReply::json(R"([{"name":"Анна"}])"));
        stub.on("GET", kLog, StubReply::json(R"({"logs":[{"action":"send_message"}]})"));
        stub.on("GET", kAnalytics, StubReply::json(R"({"funnel":{"sent":1}})"));
        stub.on("GET", kConfig, StubReply::json(R"({"isActive":true,"dryRun":false,"maxAttempts":3})"));
        stub.on("GET", kDrafts, StubReply::json(R"([{"id":"d1","name":"Оля","text":"Привет"}])"));
    }
    // ok() tells that the task ran to its end, not that the server answered well: reloads that get
    // 500 answers pass here too, and loadFailed() reports those.
    void reload() { ASSERT_TRUE(await(store.reloadAll()).ok()); }

    TestSession ts;
    // Built from the session in ts, so it must stay declared after ts; it is then also destroyed
    // first.
    RobotStore store{ts.session()};
};

} // namespace

TEST_F(RobotStoreTest, FirstReloadSendsSixGetsThreeForYesterday)
{
    reload();
    const auto &requests = ts.stub().requests();
    ASSERT_EQ(requests.size(), 6);
    int yesterday = 0;
    for (const auto &r : requests) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.header("x-school-slug"), "test-school");
        EXPECT_EQ(r.header("authorization"), "Bearer tok");
        // The comparison adds 1 or 0. Three of the six reads depend on the period, and the others
        // carry no date.
        yesterday += r.query == "date=yesterday";
    }
    EXPECT_EQ(yesterday, 3);
    // The index also fixes the sending order: the log is the third read.
    EXPECT_EQ(requests[2].target, "/api/crm/lead-follow-up/log?limit=100");
    EXPECT_EQ(intVal(store.stats(), "total"), 5);
    EXPECT_EQ(store.cases().size(), 1);
    EXPECT_EQ(store.logs().size(), 1);
    EXPECT_EQ(store.lateDrafts().size(), 1);
    EXPECT_TRUE(store.isActive());
    EXPECT_TRUE(store.configLoaded());
    EXPECT_FALSE(store.loading());
}

// A second reload with one answer of another shape: that field keeps its value.
TEST_F(RobotStoreTest, AnswersOfOtherShapesAreNotTaken)
{
    struct Case {
        QByteArray path;
        QByteArray body;
        // Takes the store as an argument because each row's store is created only later, inside
        // the loop.
        std::function<bool(const RobotStore &)> unchanged;
    };
    // Each row breaks the expected form in one way: a bare array where an object is expected, a
    // missing "logs", a stray non-object among good entries, or text that is not JSON. The
    // settings row would turn isActive off if the object inside the array were taken.
    const Case table[] = {
        {kLog, R"([{"action":"x"}])", [](const RobotStore &s) { return s.logs().size() == 1; }},
        {kLog, R"({"other":[]})", [](const RobotStore &s) { return s.logs().size() == 1; }},
        {kLog, R"({"logs":[{"a":1}, 2]})", [](const RobotStore &s) { return s.logs().size() == 1; }},
        {kCases, R"([{"name":"B"}, "x"])", [](const RobotStore &s) { return s.cases().size() == 1; }},
        {kStats, R"([1,2])", [](const RobotStore &s) { return intVal(s.stats(), "total") == 5; }},
        {kStats, "not json", [](const RobotStore &s) { return intVal(s.stats(), "total") == 5; }},
        {kConfig, R"([{"isActive":false}])",
         [](const RobotStore &s) { return s.isActive() && intVal(s.config(), "maxAttempts") == 3; }},
        {kDrafts, R"({"items":[]})", [](const RobotStore &s) { return s.lateDrafts().size() == 1; }},
    };
    for (const Case &c : table) {
        // Each row gets a new stub and store, so what one answer leaves behind cannot affect the
        // next row.
        TestSession local;
        RobotStore s(local.session());
        local.stub().on("GET", kStats, StubReply::json(R"({"total":5})"));
        local.stub().on("GET", kCases, StubReply::json(R"([{"name":"A"}])"));
        local.stub().on("GET", kLog, StubReply::json(R"({"logs":[{"action":"a"}]})"));
        local.stub().on("GET", kConfig, StubReply::json(R"({"isActive":true,"maxAttempts":3})"));
        local.stub().on("GET", kDrafts, StubReply::json(R"([{"id":"d1"}])"));
        ASSERT_TRUE(await(s.reloadAll()).ok());
        // Only this path changes; the second reload gets the same good answers as before for the
        // others.
        local.stub().on("GET", c.path, StubReply::json(c.body));
        ASSERT_TRUE(await(s.reloadAll()).ok());
        EXPECT_TRUE(c.unchanged(s)) << c.path.constData() << " " << c.body.constData();
    }
}

// An error answer of any accepted shape is a failure, not a period without
// activity: every field keeps its value and the store says the reload failed.
TEST_F(RobotStoreTest, ErrorAnswersKeepTheFiguresAndTellTheFailure)
{
    reload();
    EXPECT_FALSE(store.loadFailed());
    ts.stub().on("GET", kStats, StubReply::json(R"({"message":"Ошибка"})", 500));
    ts.stub().on("GET", kAnalytics, StubReply::json(R"({"message":"Нет доступа"})", 403));
    // The three list bodies here have an accepted form and would empty the lists with status 200,
    // as the second half shows. The status alone must keep them out.
    ts.stub().on("GET", kCases, StubReply::json("[]", 502));
    ts.stub().on("GET", kLog, StubReply::json(R"({"logs":[]})", 500));
    ts.stub().on("GET", kDrafts, StubReply::json("[]", 500));
    reload();
    EXPECT_EQ(intVal(store.stats(), "total"), 5);
    EXPECT_EQ(intVal(store.stats(), "sent"), 3);
    EXPECT_TRUE(store.analytics().contains("funnel"));
    EXPECT_EQ(store.cases().size(), 1);
    EXPECT_EQ(store.logs().size(), 1);
    EXPECT_EQ(store.lateDrafts().size(), 1);
    EXPECT_TRUE(store.loadFailed());

    // The same empty forms now come with a good status, so they are taken and replace the old
    // figures.
    ts.stub().on("GET", kStats, StubReply::json(R"({"total":0})"));
    ts.stub().on("GET", kAnalytics, StubReply::json(R"({})"));
    ts.stub().on("GET", kCases, StubReply::json("[]"));
    ts.stub().on("GET", kLog, StubReply::json(R"({"logs":[]})"));
    ts.stub().on("GET", kDrafts, StubReply::json("[]"));
    reload();
    // One reload without errors clears the flag; it does not stick from the earlier failure.
    EXPECT_FALSE(store.loadFailed());
    EXPECT_EQ(intVal(store.stats(), "total"), 0); // a real empty period
    EXPECT_TRUE(store.cases().isEmpty());
}

TEST_F(RobotStoreTest, TakenShapes)
{
    reload();
    ts.stub().on("GET", kCases, StubReply::json("[]"));
    // A member of the wrong type does not refuse the whole object: maxAttempts is taken from the
    // same answer.
    ts.stub().on("GET", kConfig, StubReply::json(R"({"isActive":"true","maxAttempts":4})"));
    reload();
    EXPECT_TRUE(store.cases().isEmpty());
    EXPECT_FALSE(store.isActive());               // "true" as text is off
    EXPECT_EQ(intVal(store.config(), "maxAttempts"), 4);
}

TEST_F(RobotStoreTest, SaveSendsConfigWithBothSwitches)
{
    reload();
    store.setActive(false);
    store.setDryRun(true);
    // "saved" is not in what was sent, so finding it in the settings later proves that the answer
    // to the save replaced them.
    ts.stub().on("PUT", kConfig, StubReply::json(R"({"isActive":false,"dryRun":true,"maxAttempts":3,"saved":1})"));
    ASSERT_TRUE(await(store.saveConfig()).ok());
    // The reload's GET went to the same path, so the save is the last entry.
    const auto puts = ts.stub().requestsTo(kConfig);
    ASSERT_EQ(puts.back().method, "PUT");
    EXPECT_EQ(puts.back().header("content-type"), "application/json");
    // The body is the loaded settings with the two switches replaced; maxAttempts has to travel
    // along, though no setter touched it.
    EXPECT_EQ(obj(puts.back().body), obj(R"({"isActive":false,"dryRun":true,"maxAttempts":3})"));
    EXPECT_EQ(intVal(store.config(), "saved"), 1);
    EXPECT_FALSE(store.savingConfig());
}

// An error body must never become the settings the next save writes back.
TEST_F(RobotStoreTest, ErrorAnswersNeverBecomeTheSettings)
{
    reload();
    ts.stub().on("PUT", kConfig, StubReply::json(R"({"message":"Нет доступа"})", 403));
    // A refused save still ends normally. The refusal shows in what the store keeps, not in the
    // task.
    ASSERT_TRUE(await(store.saveConfig()).ok());
    EXPECT_EQ(intVal(store.config(), "maxAttempts"), 3);
    EXPECT_FALSE(store.config().contains("message"));

    // The status is good this time, so the body itself has to be recognised as no settings.
    ts.stub().on("PUT", kConfig, StubReply::json("<html>oops</html>"));
    ASSERT_TRUE(await(store.saveConfig()).ok());
    EXPECT_EQ(intVal(store.config(), "maxAttempts"), 3);
    EXPECT_FALSE(store.savingConfig());

    // A settings read answered with an error object is not taken either.
    ts.stub().on("GET", kConfig, StubReply::json(R"({"message":"Сбой"})", 500));
    reload();
    EXPECT_TRUE(store.isActive());
    EXPECT_FALSE(store.config().contains("message"));

    // The answer hardly matters here. The body sent is the point: it must still be the settings
    // from the first reload, with no trace of the refused save, the HTML page or the failed read.
    ts.stub().on("PUT", kConfig, StubReply::json("{}"));
    ASSERT_TRUE(await(store.saveConfig()).ok());
    EXPECT_EQ(obj(ts.stub().last().body), obj(R"({"isActive":true,"dryRun":false,"maxAttempts":3})"));
}

TEST_F(RobotStoreTest, NoSaveBeforeRealSettings)
{
    // The body is a valid JSON object, so form alone would let it pass as settings. Saving it back
    // would overwrite the real ones.
    ts.stub().on("GET", kConfig, StubReply::json(R"({"message":"Сбой"})", 502));
    reload();
    EXPECT_FALSE(store.configLoaded());
    EXPECT_FALSE(store.canSave());
    // Drops the reload's GET to this path, so that any request found afterwards comes from the
    // save.
    ts.stub().clear();
    ASSERT_TRUE(await(store.saveConfig()).ok());
    EXPECT_TRUE(ts.stub().requestsTo(kConfig).isEmpty());
}

TEST_F(RobotStoreTest, WithoutTokenNothingIsSent)
{
    // Without a token both calls return before sending, and they must not leave the loading flag
    // on.
    ts.session().setToken(std::nullopt);
    ASSERT_TRUE(await(store.reloadAll()).ok());
    ASSERT_TRUE(await(store.decideLateDraft("d1", true)).ok());
    EXPECT_TRUE(ts.stub().requests().isEmpty());
    EXPECT_FALSE(store.loading());
}

TEST_F(RobotStoreTest, ChosenPeriodSendsNothingOtherReloads)
{
    // This is the period the store starts with, so choosing it again changes nothing.
    store.choosePeriod("yesterday");
    // Gives a request that was started by mistake the chance to go out before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(ts.calls(kStats), 0);
    store.choosePeriod("7d");
    // Both conditions are needed: loading can be off before the reload has begun, and six requests
    // can be in while their answers are still on the way.
    ASSERT_TRUE(spinUntil([&] { return !store.loading() && ts.stub().requests().size() == 6; }));
    EXPECT_EQ(ts.stub().requestsTo(kStats).front().query, "date=7d");
}

TEST_F(RobotStoreTest, DecisionEncodesIdAndReloads)
{
    // The slash becomes %2F and the question mark %3F. Left raw, the slash would add a path
    // segment and the question mark would start a query. The 500 answer also shows that a refused
    // decision is still followed by a reload.
    ts.stub().on("POST", "/api/crm/lead-follow-up/late-drafts/a%2Fb%3Fc/skip", StubReply::json("{}", 500));
    ASSERT_TRUE(await(store.decideLateDraft("a/b?c", false)).ok());
    const auto &requests = ts.stub().requests();
    // One POST and the six reads of a reload.
    ASSERT_EQ(requests.size(), 7);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/api/crm/lead-follow-up/late-drafts/a%2Fb%3Fc/skip");
    // The decision lies wholly in the path, so no body goes out and no content type is declared.
    EXPECT_FALSE(requests[0].hasHeader("content-type"));
    EXPECT_TRUE(requests[0].body.isEmpty());
}

TEST_F(RobotStoreTest, FailedSkipStillReloads)
{
    StubReply hang;
    hang.hangUp = true;
    ts.stub().on("POST", "/api/crm/lead-follow-up/late-drafts/d1/skip", hang);
    ASSERT_TRUE(await(store.decideLateDraft("d1", false)).ok());
    // This one read comes from the reload after the failed POST. It still lists d1, so the
    // proposal stays.
    EXPECT_EQ(ts.stub().requestsTo(kDrafts).size(), 1);
    EXPECT_EQ(store.lateDrafts().size(), 1);
}

TEST_F(RobotStoreTest, OneDecisionPerProposalAndNoneWithoutId)
{
    StubReply slow = StubReply::json("{}");
    // Keeps the first decision under way while the second is tried.
    slow.delayMs = 200;
    ts.stub().on("POST", "/api/crm/lead-follow-up/late-drafts/d1/approve", slow);
    // The task is held and not awaited yet. The call runs up to its first wait at once, so
    // isDeciding is already true on the next line.
    auto first = store.decideLateDraft("d1", true);
    EXPECT_TRUE(store.isDeciding("d1"));
    ASSERT_TRUE(await(store.decideLateDraft("d1", true)).ok()); // refused at once
    ASSERT_TRUE(await(std::move(first)).ok());
    EXPECT_FALSE(store.isDeciding("d1"));
    EXPECT_EQ(ts.stub().requestsTo("/api/crm/lead-follow-up/late-drafts/d1/approve").size(), 1);

    ts.stub().clear();
    // An empty id would leave a path that names no proposal, so nothing may be sent.
    ASSERT_TRUE(await(store.decideLateDraft(QString(), true)).ok());
    EXPECT_TRUE(ts.stub().requests().isEmpty());
}

TEST_F(RobotStoreTest, OvertakenReloadStoresNothing)
{
    // Two reloads overlap, and the figures of the newer one must stand. The older one is awaited
    // to its end before the second check, because its answers could still overwrite the total
    // then, or its end could leave the loading flag on.
    StubReply slow = StubReply::json(R"({"total":1})");
    slow.delayMs = 300;
    ts.stub().on("GET", kStats, slow);
    auto older = store.reloadAll();
    ts.stub().on("GET", kStats, StubReply::json(R"({"total":2})"));
    ASSERT_TRUE(await(store.reloadAll()).ok());
    EXPECT_EQ(intVal(store.stats(), "total"), 2);
    ASSERT_TRUE(await(std::move(older)).ok());
    EXPECT_EQ(intVal(store.stats(), "total"), 2);
    EXPECT_FALSE(store.loading());
}

TEST_F(RobotStoreTest, AStoredDecisionWhoseAnswerNeverCameShowsOnce)
{
    // Shortens the timeouts for this test, so that the POST left without an answer is given up
    // quickly.
    ShortTimeouts shortTimeouts(300);
    ASSERT_TRUE(await(store.reloadAll()).ok());
    ASSERT_EQ(store.lateDrafts().size(), 1);
    bool decided = false;
    // Plays a server that remembers: d1 is listed until the POST has been stored, then the list is
    // empty.
    ts.stub().on("GET", kDrafts, [&decided](const Httpd::Request &) {
        return StubReply::json(decided ? "[]" : R"([{"id":"d1"}])");
    });
    hangAfterStoring(ts.stub(), "POST", "/api/crm/lead-follow-up/late-drafts/d1/approve",
                     [&decided](const Httpd::Request &) { decided = true; });
    // Empty until the handler below starts the second press; being set also keeps the handler from
    // pressing again.
    std::optional<QCoro::Task<void>> second;
    // The signal fires while the first decision is still checking its outcome. A press made then
    // must be refused, which the count of one POST below confirms.
    QObject::connect(&store, &RobotStore::decidingChanged, &store, [&] {
        if (store.decisionNote() == Api::kUnconfirmedText && !second)
            second.emplace(store.decideLateDraft("d1", true)); // pressed again while checking
    });
    ASSERT_TRUE(await(store.decideLateDraft("d1", true)).ok());
    ASSERT_TRUE(second);
    ASSERT_TRUE(await(std::move(*second)).ok());
    EXPECT_EQ(ts.stub().requestsTo("/api/crm/lead-follow-up/late-drafts/d1/approve").size(), 1);
    // The check found d1 gone from the list, which counts as stored. So the unconfirmed note is
    // withdrawn and no error is shown.
    EXPECT_TRUE(store.lateDrafts().isEmpty());
    EXPECT_FALSE(store.decisionNote().has_value());
    EXPECT_FALSE(store.isDeciding("d1"));

    // Not stored: the proposal stays and the note says why.
    ts.stub().on("GET", kDrafts, StubReply::json(R"([{"id":"d2"}])"));
    ASSERT_TRUE(await(store.reloadAll()).ok());
    // The empty callback stores nothing, so the check still finds d2 listed. That settles the
    // outcome as not sent, and the note then gives the reason.
    hangAfterStoring(ts.stub(), "POST", "/api/crm/lead-follow-up/late-drafts/d2/skip", {});
    ASSERT_TRUE(await(store.decideLateDraft("d2", false)).ok());
    EXPECT_EQ(store.lateDrafts().size(), 1);
    EXPECT_EQ(store.decisionNote(), QStringLiteral("Решение не отправлено: Сервер не отвечает"));
}

TEST_F(RobotStoreTest, DecisionsWhoseCheckGetsNoAnswerKeepCheckingAndPressesSendNothing)
{
    ShortTimeouts shortTimeouts(300);
    // Both verbs run on the same store, so the first round must leave no note and no pending
    // decision for the second.
    for (const bool approve : {true, false}) {
        SCOPED_TRACE(approve ? "approve" : "skip");
        ts.stub().on("GET", kDrafts, StubReply::json(R"([{"id":"d1"}])"));
        ASSERT_TRUE(await(store.reloadAll()).ok());
        ASSERT_EQ(store.lateDrafts().size(), 1);
        const QByteArray path = QByteArray("/api/crm/lead-follow-up/late-drafts/d1/") + (approve ? "approve" : "skip");
        // Shared and not a local, because the handlers stay in the stub after this round of the
        // loop and would otherwise refer to a dead variable.
        auto decided = std::make_shared<bool>(false);
        hangAfterStoring(ts.stub(), "POST", path, [decided](const Httpd::Request &) { *decided = true; });
        // The first three checking reads get no answer and the fourth does. This is set up after
        // the reload above, so none of the three is spent on that reload.
        auto hangs = std::make_shared<int>(3);
        answerAfterHanging(ts.stub(), "GET", kDrafts, hangs, [decided](const Httpd::Request &) {
            return StubReply::json(*decided ? "[]" : R"([{"id":"d1"}])");
        });
        std::vector<QCoro::Task<void>> presses;
        const auto connection = QObject::connect(&store, &RobotStore::decidingChanged, &store, [&] {
            // Checked at each signal and not just at the end: while no read has answered, the
            // decision may have been stored, and saying it was not sent would be false.
            EXPECT_FALSE(store.decisionNote() && store.decisionNote()->startsWith(QStringLiteral("Решение не отправлено")))
                << "no failure while unknown";
            // The limit of five keeps the number of presses bounded, since the signal can fire
            // many times during the checks.
            if (store.decisionNote() == Api::kUnconfirmedText && presses.size() < 5)
                presses.push_back(store.decideLateDraft("d1", approve)); // pressed again while checking
        });
        ASSERT_TRUE(await(store.decideLateDraft("d1", approve)).ok());
        // All three hanging reads were used up, so the check went on after each one instead of
        // settling on a result.
        EXPECT_EQ(*hangs, 0);
        EXPECT_FALSE(presses.empty());
        // A task is awaited once and moved into await; each press must end, though it sent
        // nothing.
        for (QCoro::Task<void> &press : presses)
            ASSERT_TRUE(await(std::move(press)).ok());
        // The handler refers to variables of this round, so it must be gone before they are.
        QObject::disconnect(connection);
        EXPECT_EQ(ts.stub().requestsTo(path).size(), 1);
        EXPECT_TRUE(store.lateDrafts().isEmpty());
        EXPECT_FALSE(store.decisionNote().has_value());
        EXPECT_FALSE(store.isDeciding("d1"));
    }
}

// A decision whose answer never came, and whose check's read is then refused
// with 401: the outcome is unknown, and the note says only that, never that
// the decision was not sent.
TEST_F(RobotStoreTest, ADecisionWhoseCheckIsRefusedSaysOnlyThatItsOutcomeIsUnknown)
{
    ShortTimeouts shortTimeouts(300);
    ts.stub().on("GET", kDrafts, StubReply::json(R"([{"id":"d1"}])"));
    ASSERT_TRUE(await(store.reloadAll()).ok());
    const QByteArray path = "/api/crm/lead-follow-up/late-drafts/d1/approve";
    // Turned on by the POST itself, so the reload before it still gets the list and only the check
    // that follows meets the 401.
    auto refusing = std::make_shared<bool>(false);
    hangAfterStoring(ts.stub(), "POST", path, [refusing](const Httpd::Request &) { *refusing = true; });
    ts.stub().on("GET", kDrafts, [refusing](const Httpd::Request &) {
        return *refusing ? StubReply::json(R"({"message":"Unauthorized"})", 401) : StubReply::json(R"([{"id":"d1"}])");
    });
    ASSERT_TRUE(await(store.decideLateDraft("d1", true)).ok());
    // A refused read tells nothing about d1, so neither success nor "not sent" may be claimed.
    EXPECT_EQ(store.decisionNote(), Api::kSignedOutCheckText);
    // An unknown outcome does not cause a second POST, which could repeat a decision already
    // stored.
    EXPECT_EQ(ts.stub().requestsTo(path).size(), 1);
}
