// The client card's writes whose answer never comes (comment, dialog reply,
// robot decision): the service stores the write and hangs. After the
// time-out the card says it is checking, reloads what the write changes and
// shows it once; a second press meanwhile sends nothing. And a card whose
// parts fail to load says so with "Повторить" instead of empty lists.
#include "Await.h"
#include "base/Money.h"
#include "HangingWrite.h"
#include "SameTextWrites.h"
#include "StubServer.h"
#include "CardClient.h"
#include "clientcard/ActivityColumn.h"
#include "clientcard/ClientCardStore.h"
#include "clientcard/DialogsCard.h"
#include "clientcard/FactsColumn.h"
#include "clientcard/HistoryCard.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace TestSupport;
using ClientCard::ClientCardStore;

namespace {

// Drives the card's store, and in some tests its widgets, against a stub server inside the test
// process, with time-outs cut short. The fixture's JSON arrays act as the service's storage: write
// handlers change them and reload handlers read them at each request, so a reload finds exactly
// what was stored. Tests press again from within the store's change signals, at the moment its
// note says it is checking. They then compare the number of writes that reached the stub with what
// the card shows at the end.
QStringList labelTexts(const QWidget &root)
{
    QStringList texts;
    for (const QLabel *label : root.findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

// Failure lines are recognised by the object name "loadFailed". Hidden children are found too, so
// a count of zero means the line is gone, not just out of sight.
int failureLines(const QWidget &root)
{
    return int(root.findChildren<QWidget *>(QStringLiteral("loadFailed")).size());
}

// Gives the first match in child order, or null when there is none, so callers assert on it before
// clicking.
QAbstractButton *retryButton(const QWidget &root)
{
    for (QAbstractButton *b : root.findChildren<QAbstractButton *>())
        if (b->text() == QStringLiteral("Повторить"))
            return b;
    return nullptr;
}

// New records carry the time their write arrived, while the fixture's first comment is dated 2024.
QString nowIso()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// Holds a stub server that starts with one comment, one draft and one message, and a store for one
// client. A write that was stored therefore shows as a second comment or message, or as no draft
// at all.
class UnconfirmedCard : public ::testing::Test {
protected:
    void SetUp() override
    {
        stub.makeCurrent();
        // The answer is built at each request from the current array. Built once here, it would
        // keep showing the old list after a write.
        stub.on("GET", kCardBase, [this](const Httpd::Request &) {
            return StubReply::json(QJsonDocument(QJsonObject{{"firstName", "Анна"}, {"comments", comments}}).toJson());
        });
        stub.on("GET", "/api/crm/lead-follow-up/late-drafts", [this](const Httpd::Request &) {
            return StubReply::json(QJsonDocument(drafts).toJson());
        });
        stub.on("GET", "/api/admin/inbox/t1/messages", [this](const Httpd::Request &) {
            return StubReply::json(QJsonDocument(QJsonObject{{"messages", messages}}).toJson());
        });
        // The card's load also asks for parts a test may not care about; an empty object answers
        // them, so that they do not fail the load.
        stub.fallback([](const Httpd::Request &) { return StubReply::json("{}"); });
    }

    // Declared before the store, so it is in place before the store is made and goes only after
    // the store is gone.
    ShortTimeouts shortTimeouts{300};
    StubServer stub;
    QJsonArray comments{QJsonObject{{"id", "k0"}, {"text", "Старый"}, {"createdAt", "2024-01-01T10:00:00Z"}}};
    QJsonArray drafts{QJsonObject{{"id", "d1"}, {"status", "pending"}, {"draft", "Текст"}}};
    QJsonArray messages{QJsonObject{{"id", "m1"}, {"text", "Здравствуйте"}, {"direction", "inbound"}}};
    ClientCardStore store{cardClient(), [] { return QStringLiteral("tk"); }};
};

} // namespace

TEST_F(UnconfirmedCard, AStoredCommentShowsOnce)
{
    ASSERT_TRUE(await(store.load()).ok());
    // The handler stores the comment before the server falls silent, so the write has happened
    // although the store gets no answer to it. New comments go in front, the newest first.
    hangAfterStoring(stub, "POST", kCardBase + "/comments", [this](const Httpd::Request &r) {
        comments.prepend(QJsonObject{{"id", "k1"}, {"text", QJsonDocument::fromJson(r.body).object().value("text")},
                                     {"createdAt", nowIso()}});
    });
    // Keeps the task of the second press so that the test can await it at the end. Being empty
    // until then, it also limits the signal handler to one extra press.
    std::optional<QCoro::Task<void>> second;
    QObject::connect(&store, &ClientCardStore::commentStateChanged, &store, [&] {
        // An empty note never equals the text, so the press happens only while the card says it is
        // checking.
        if (store.commentNote() == Api::kUnconfirmedText && !second)
            second.emplace(store.sendComment()); // pressed again while checking
    });
    store.setNewComment(QStringLiteral("Новый"));
    ASSERT_TRUE(await(store.sendComment()).ok());
    ASSERT_TRUE(second);
    ASSERT_TRUE(await(std::move(*second)).ok());
    // Two presses, one request: the second one must not reach the server.
    EXPECT_EQ(stub.count("POST", kCardBase + "/comments"), 1);
    ASSERT_TRUE(store.bundle());
    // The old comment and the new one; three would mean the stored write was shown twice.
    EXPECT_EQ(store.bundle()->comments.size(), 2);
    EXPECT_TRUE(store.newComment().isEmpty());
    EXPECT_FALSE(store.commentNote().has_value());
    EXPECT_FALSE(store.isSendingComment());
}

TEST_F(UnconfirmedCard, ACommentNotStoredKeepsTheText)
{
    ASSERT_TRUE(await(store.load()).ok());
    // With no handler nothing is stored, but the server hangs all the same, so the check that
    // follows finds no such comment.
    hangAfterStoring(stub, "POST", kCardBase + "/comments", {});
    store.setNewComment(QStringLiteral("Новый"));
    // ok() here says only that the task ran to its end; whether the comment went through shows in
    // the text that stays.
    ASSERT_TRUE(await(store.sendComment()).ok());
    EXPECT_EQ(store.newComment(), QStringLiteral("Новый"));
    EXPECT_FALSE(store.isSendingComment());
    // The same text again: a write that the check did not find must not block a new send as a
    // repeat.
    store.setNewComment(QStringLiteral("Новый"));
    ASSERT_TRUE(await(store.sendComment()).ok());
    EXPECT_EQ(stub.count("POST", kCardBase + "/comments"), 2) << "not found: a resend goes";
}

TEST_F(UnconfirmedCard, AStoredReplyShowsOnce)
{
    hangAfterStoring(stub, "POST", "/api/admin/inbox/t1/reply", [this](const Httpd::Request &r) {
        // Messages run oldest first, so the reply goes to the end, unlike a comment.
        messages.append(QJsonObject{{"id", "m2"}, {"text", QJsonDocument::fromJson(r.body).object().value("text")},
                                    {"direction", "outbound"}, {"createdAt", nowIso()}});
    });
    // The reply goes to the thread of the open chat, so the chat is opened before anything is
    // typed.
    ASSERT_TRUE(await(store.openChat(QStringLiteral("t1"), QStringLiteral("WA"))).ok());
    store.setChatText(QStringLiteral("Добрый день"));
    std::optional<QCoro::Task<void>> second;
    QObject::connect(&store, &ClientCardStore::chatChanged, &store, [&] {
        if (store.chatNote() == Api::kUnconfirmedText && !second)
            second.emplace(store.sendChat()); // Return while checking
    });
    ASSERT_TRUE(await(store.sendChat()).ok());
    ASSERT_TRUE(second);
    ASSERT_TRUE(await(std::move(*second)).ok());
    EXPECT_EQ(stub.count("POST", "/api/admin/inbox/t1/reply"), 1);
    // The client's message and the one reply.
    EXPECT_EQ(store.chatMessages().size(), 2);
    EXPECT_TRUE(store.chatText().isEmpty());
    EXPECT_FALSE(store.chatNote().has_value());
}

TEST_F(UnconfirmedCard, AStoredDecisionTakesTheDraftAwayOnce)
{
    ASSERT_TRUE(await(store.load()).ok());
    ASSERT_EQ(store.nyufaDrafts().size(), 1);
    // An approved draft leaves the service's list, so emptying the array is what storing the
    // decision amounts to.
    hangAfterStoring(stub, "POST", "/api/crm/lead-follow-up/late-drafts/d1/approve",
                     [this](const Httpd::Request &) { drafts = QJsonArray(); });
    // A copy, because the reload takes the draft out of the store's list while the second press
    // still needs it.
    const Api::NyufaDraft draft = store.nyufaDrafts().first();
    std::optional<QCoro::Task<void>> second;
    // A decision has no note of its own: the checking text appears as the store's error, which
    // must be gone again at the end.
    QObject::connect(&store, &ClientCardStore::errorChanged, &store, [&] {
        if (store.error() == Api::kUnconfirmedText && !second)
            second.emplace(store.nyufaDecide(draft, true)); // pressed again while checking
    });
    ASSERT_TRUE(await(store.nyufaDecide(draft, true)).ok());
    ASSERT_TRUE(second);
    ASSERT_TRUE(await(std::move(*second)).ok());
    EXPECT_EQ(stub.count("POST", "/api/crm/lead-follow-up/late-drafts/d1/approve"), 1);
    EXPECT_TRUE(store.nyufaDrafts().isEmpty());
    EXPECT_FALSE(store.error().has_value());
    EXPECT_FALSE(store.isDraftBusy(draft.id));
}

namespace {

// Each write of the card whose answer never comes, and whose check's reload
// gets no answer either for longer than the write's time-out: the card keeps
// saying it is checking, every press meanwhile only checks again, and once
// the server answers the write shows as done, stored once.
struct CardWrite {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char *name;
    QByteArray writePath;
    // The address read again to find out whether the write was stored.
    QByteArray checkPath;
};

// The order matters: the fixture below takes row 0 for the comment, row 1 for the reply and any
// other row for the robot decision. A new kind of write needs its own branch in each of its
// helpers, or it would be treated as a decision.
const CardWrite kCardWrites[] = {
    {"comment", kCardBase + "/comments", kCardBase},
    {"dialogReply", "/api/admin/inbox/t1/reply", "/api/admin/inbox/t1/messages"},
    {"robotDecision", "/api/crm/lead-follow-up/late-drafts/d1/approve", "/api/crm/lead-follow-up/late-drafts"},
};

// Lets one test body serve all three writes: the parameter is a row of the table, and the helpers
// pick the matching storage, reload, press and note.
class UnconfirmedCardCheck : public UnconfirmedCard, public ::testing::WithParamInterface<int> {
protected:
    const CardWrite &kind() const { return kCardWrites[GetParam()]; }
    bool isComment() const { return GetParam() == 0; }
    bool isReply() const { return GetParam() == 1; }

    // Does what the service would do with the write. Only the comment and the reply carry a text;
    // a decision just empties the list of drafts.
    void storeWrite(const Httpd::Request &r)
    {
        const QJsonValue text = QJsonDocument::fromJson(r.body).object().value("text");
        if (isComment())
            comments.prepend(QJsonObject{{"id", "k1"}, {"text", text}, {"createdAt", nowIso()}});
        else if (isReply())
            messages.append(QJsonObject{{"id", "m2"}, {"text", text}, {"direction", "outbound"}, {"createdAt", nowIso()}});
        else
            drafts = QJsonArray();
    }
    // Repeats the bodies of the fixture's own handlers, because the hanging handler takes over the
    // same address and has to give the answer itself once it stops hanging.
    StubReply reload() const
    {
        if (isComment())
            return StubReply::json(QJsonDocument(QJsonObject{{"firstName", "Анна"}, {"comments", comments}}).toJson());
        if (isReply())
            return StubReply::json(QJsonDocument(QJsonObject{{"messages", messages}}).toJson());
        return StubReply::json(QJsonDocument(drafts).toJson());
    }
    // Starts the write through the same store method the button uses and hands its task on, so the
    // caller decides when to await it. A decision needs the draft to be filled in first.
    QCoro::Task<void> press()
    {
        if (isComment())
            return store.sendComment();
        if (isReply())
            return store.sendChat();
        return store.nyufaDecide(draft, true);
    }
    // Each write reports in its own place: the comment's note, the chat's note, or the store's
    // error.
    std::optional<QString> note() const
    {
        return isComment() ? store.commentNote() : isReply() ? store.chatNote() : store.error();
    }

    // Filled from the store after the first load and kept as a copy, as the store's own entry
    // disappears with the decision.
    Api::NyufaDraft draft;
};

} // namespace

TEST_P(UnconfirmedCardCheck, ACheckThatGetsNoAnswerKeepsCheckingAndPressesSendNothing)
{
    ASSERT_TRUE(await(store.load()).ok());
    if (isReply()) {
        ASSERT_TRUE(await(store.openChat(QStringLiteral("t1"), QStringLiteral("WA"))).ok());
        store.setChatText(QStringLiteral("Добрый день"));
    } else if (isComment()) {
        store.setNewComment(QStringLiteral("Новый"));
    } else {
        ASSERT_EQ(store.nyufaDrafts().size(), 1);
        draft = store.nyufaDrafts().first();
    }
    hangAfterStoring(stub, "POST", kind().writePath, [this](const Httpd::Request &r) { storeWrite(r); });
    // Shared between the handler, which counts it down, and the test, which reads it: three
    // reloads get no answer and the fourth does.
    auto hangs = std::make_shared<int>(3);
    // Set only after the card and the chat have loaded, since those requests use the same
    // addresses and would otherwise use up the hanging answers.
    answerAfterHanging(stub, "GET", kind().checkPath, hangs, [this](const Httpd::Request &) { return reload(); });
    std::vector<QCoro::Task<void>> presses;
    // Runs on every state change. It presses again whenever the card is checking, up to five
    // times; without that limit, presses that change the state themselves could go on calling it.
    const auto pressWhileChecking = [&] {
        EXPECT_NE(note(), QStringLiteral("Сервер не отвечает")) << "no failure while unknown";
        if (note() == Api::kUnconfirmedText && presses.size() < 5)
            presses.push_back(press()); // pressed again while checking
    };
    // All three signals are connected for every kind of write. note() reads only the place that
    // belongs to the kind under test, so signals about the others cause no press by themselves.
    QObject::connect(&store, &ClientCardStore::commentStateChanged, &store, pressWhileChecking);
    QObject::connect(&store, &ClientCardStore::chatChanged, &store, pressWhileChecking);
    QObject::connect(&store, &ClientCardStore::errorChanged, &store, pressWhileChecking);
    ASSERT_TRUE(await(press()).ok());
    // Zero shows that the check really went through all the unanswered reloads and did not settle
    // earlier.
    EXPECT_EQ(*hangs, 0);
    // Without at least one press during the check, the single write counted below would prove
    // little.
    EXPECT_FALSE(presses.empty());
    // Every extra press must come to an end too; a task left waiting would fail here.
    for (QCoro::Task<void> &p : presses)
        ASSERT_TRUE(await(std::move(p)).ok());
    EXPECT_EQ(stub.count("POST", kind().writePath), 1);
    EXPECT_FALSE(note().has_value());
    if (isComment()) {
        ASSERT_TRUE(store.bundle());
        EXPECT_EQ(store.bundle()->comments.size(), 2);
        EXPECT_TRUE(store.newComment().isEmpty());
        EXPECT_FALSE(store.isSendingComment());
    } else if (isReply()) {
        EXPECT_EQ(store.chatMessages().size(), 2);
        EXPECT_TRUE(store.chatText().isEmpty());
    } else {
        EXPECT_TRUE(store.nyufaDrafts().isEmpty());
        EXPECT_FALSE(store.isDraftBusy(draft.id));
    }
}

// The range follows the size of the table, so a new row is run without a change here.
INSTANTIATE_TEST_SUITE_P(EveryWrite, UnconfirmedCardCheck, ::testing::Range(0, int(std::size(kCardWrites))),
                         [](const ::testing::TestParamInfo<int> &info) { return std::string(kCardWrites[info.param].name); });

TEST_F(UnconfirmedCard, FailedPartsAreNotShownAsEmpty)
{
    // A later answer for the same address replaces the one from SetUp.
    stub.on("GET", kCardBase, StubReply::json("{}", 500));
    stub.on("GET", kCardBase + "/timeline", StubReply::json("{}", 502));
    stub.on("GET", kCardBase + "/available-channels", StubReply::json("{}", 502));
    stub.on("GET", kCardBase + "/payments", StubReply::json("{}", 502));
    // The load as a whole finishes normally; failures are kept for each part and asked for below.
    ASSERT_TRUE(await(store.load()).ok());
    for (const auto part : {ClientCardStore::Part::bundle, ClientCardStore::Part::events, ClientCardStore::Part::channels,
                            ClientCardStore::Part::payments})
        EXPECT_TRUE(store.failed(part)) << int(part);

    ClientCard::DialogsCard dialogs(store, {});
    ClientCard::HistoryCard history(store);
    ClientCard::FactsColumn facts(store, {});
    // The three cards are of different types, so the list names their common base.
    for (QWidget *card : std::initializer_list<QWidget *>{&dialogs, &history, &facts}) {
        const QStringList texts = labelTexts(*card);
        // Every text is looked for in every card. A label must match as a whole, so a longer text
        // that contains one of these does not count.
        for (const char *empty : {"Каналов пока нет", "Нет событий", "Записей нет", "Сделок нет", "Платежей нет",
                                  "Зацепок нет", "Нет задач", "Нет тегов", "0 курсов", "0 сделок",
                                  "0\u00A0₽ · 0 из 0 оплачено"})
            EXPECT_FALSE(texts.contains(QString::fromUtf8(empty))) << empty;
        EXPECT_GT(failureLines(*card), 0);
    }

    // "Повторить" loads the card again; an empty answer is an empty card.
    stub.on("GET", kCardBase, StubReply::json(R"({"firstName":"Анна"})"));
    stub.on("GET", kCardBase + "/available-channels", StubReply::json(R"({"channels":[]})"));
    QAbstractButton *retry = retryButton(dialogs);
    ASSERT_TRUE(retry);
    retry->click();
    // Not loading alone was already true before the click, so the failed mark has to be gone as
    // well.
    ASSERT_TRUE(spinUntil([&] { return !store.isLoading() && !store.failed(ClientCardStore::Part::channels); }));
    // The button sits in the dialogs card but reloads the whole client card, so the bundle has
    // recovered too.
    EXPECT_FALSE(store.failed(ClientCardStore::Part::bundle));
    // The timeline still answers 502, and one part's success must not clear the failure of
    // another.
    EXPECT_TRUE(store.failed(ClientCardStore::Part::events));
}

// The bonus card shows the balance of the last load only: a reload whose
// bonus call fails leaves no balance, in the store, the folded summary and
// the open card, never the earlier one as if it were current.
TEST_F(UnconfirmedCard, TheBonusCardShowsOnlyWhatTheLastLoadBrought)
{
    // Built with the money formatter, so its spacing and sign need not be written out here.
    const QString balance = Lumera::rub(150);
    const QString failedText = QStringLiteral("Бонусы не загрузились");
    struct Case {
        const char *name;
        StubReply first;
        StubReply second;
        bool shown; // the balance after the second load
    };
    // The second row fails without an error status: its body is cut off and cannot be read, and
    // that must count as a failed load just like the 502. The third row goes the other way, so a
    // failure must not stick either.
    const Case cases[] = {
        {"a refused reload after a balance", StubReply::json(R"({"balance":150})"), StubReply::json("{}", 502), false},
        {"an unreadable reload after a balance", StubReply::json(R"({"balance":150})"), StubReply::json("[1,"), false},
        {"a balance after a refused load", StubReply::json("{}", 502), StubReply::json(R"({"balance":150})"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has a store of its own, so no balance is left over from the row before. The
        // column is made before the first load and has to follow the store through both.
        ClientCardStore card{cardClient(), [] { return QStringLiteral("tk"); }};
        ClientCard::FactsColumn facts(card, {});
        stub.on("GET", "/api/bonuses/admin/balance/c1", c.first);
        ASSERT_TRUE(await(card.load()).ok());
        stub.on("GET", "/api/bonuses/admin/balance/c1", c.second);
        ASSERT_TRUE(await(card.load()).ok());
        EXPECT_EQ(card.bonus().has_value(), c.shown);
        // Exactly one of the two holds: either there is a balance or the part has failed.
        EXPECT_EQ(card.failed(ClientCardStore::Part::bonus), !c.shown);
        if (card.bonus()) {
            EXPECT_EQ(card.bonus()->balance, 150);
        }
        EXPECT_EQ(labelTexts(facts).contains(balance), c.shown) << "the balance, folded or open";
        EXPECT_EQ(labelTexts(facts).contains(failedText), !c.shown);
    }
}

TEST_F(UnconfirmedCard, FailedBonusLinksAndDraftsAreNotShownAsEmpty)
{
    // Shown once, then their loads fail: the lists shown stay; the bonus card
    // says in its own words that its balance did not load.
    stub.on("GET", "/api/bonuses/admin/balance/c1", StubReply::json(R"({"balance":150})"));
    // This load fills the store with a balance and a draft, so the failing load that follows has
    // something to keep or to drop.
    ASSERT_TRUE(await(store.load()).ok());
    ASSERT_EQ(store.nyufaDrafts().size(), 1);
    stub.on("GET", "/api/bonuses/admin/balance/c1", StubReply::json("{}", 502));
    stub.on("GET", kCardBase + "/access-links", StubReply::json("{}", 502));
    stub.on("GET", "/api/crm/lead-follow-up/late-drafts", StubReply::json("{}", 502));
    ASSERT_TRUE(await(store.load()).ok());
    for (const auto part : {ClientCardStore::Part::bonus, ClientCardStore::Part::accessLinks,
                            ClientCardStore::Part::drafts})
        EXPECT_TRUE(store.failed(part)) << int(part);
    // The two parts differ on purpose: the draft from the first load stays although its reload
    // failed, while the balance is dropped.
    ASSERT_EQ(store.nyufaDrafts().size(), 1) << "the drafts shown before stay";
    EXPECT_FALSE(store.bonus()) << "an earlier balance is not shown as current";

    // Nothing shown before: the failure with "Повторить", never the empty state;
    // the bonus card says it in its own words.
    ClientCardStore fresh{cardClient(), [] { return QStringLiteral("tk"); }};
    // Opens the link history beforehand, so its heading with a zero count would be among the
    // labels if the failure were taken for an empty list.
    fresh.toggleAccessHistory();
    // The failing answers are still in place, so this store has never had any drafts, links or
    // balance.
    ASSERT_TRUE(await(fresh.load()).ok());
    ClientCard::ActivityColumn activity(fresh, {});
    ClientCard::FactsColumn facts(fresh, {});
    // Only the drafts fail in this column: the other addresses still give the fixture's answers.
    EXPECT_EQ(failureLines(activity), 1) << "the robot drafts";
    // The bonus failed as well, but it uses its own label and not the common failure line, so the
    // count stays at one.
    EXPECT_EQ(failureLines(facts), 1) << "the access links";
    EXPECT_FALSE(fresh.bonus());
    EXPECT_TRUE(labelTexts(facts).contains(QStringLiteral("Бонусы не загрузились")));
    for (const char *empty : {"Нет работающих ссылок", "0 активных ссылок · 0 всего", "История ссылок (0)"})
        EXPECT_FALSE(labelTexts(facts).contains(QString::fromUtf8(empty))) << empty;

    // "Повторить" loads again; an empty answer is the empty state.
    stub.on("GET", "/api/bonuses/admin/balance/c1", StubReply::json(R"({"balance":0})"));
    stub.on("GET", kCardBase + "/access-links", StubReply::json("[]"));
    stub.on("GET", "/api/crm/lead-follow-up/late-drafts", StubReply::json("[]"));
    // Pressed in the activity column, yet the bonus and the links in the other column must recover
    // with it.
    QAbstractButton *retry = retryButton(activity);
    ASSERT_TRUE(retry);
    retry->click();
    ASSERT_TRUE(spinUntil([&] { return !fresh.isLoading() && !fresh.failed(ClientCardStore::Part::drafts); }));
    EXPECT_FALSE(fresh.failed(ClientCardStore::Part::bonus));
    EXPECT_FALSE(fresh.failed(ClientCardStore::Part::accessLinks));
    // The widgets may redraw later than the store changes, so their failure lines are waited for
    // separately.
    ASSERT_TRUE(spinUntil([&] { return failureLines(activity) == 0 && failureLines(facts) == 0; }));
    EXPECT_TRUE(labelTexts(facts).contains(QStringLiteral("Нет работающих ссылок")));
}

// The same comment or dialog reply sent twice from the card: the first is
// stored (and listed only later), the second's connection closes. A lost
// second one keeps its text for sending again; a stored one shows beside
// the first.
TEST_F(UnconfirmedCard, ASecondSendWithTheSameTextIsFoundOnlyByItsOwnCopy)
{
    const QString text = QStringLiteral("Новый");
    for (const bool chat : {false, true}) {
        // Every case runs once for comments and once for replies, as both have to tell two equal
        // texts apart.
        for (const SameTextCase &row : sameTextCases()) {
            SCOPED_TRACE(std::string(chat ? "dialog reply" : "comment") + ": " + row.name);
            // Each row sends the same text to the same address, so what is remembered of the
            // previous row's writes is dropped first.
            Api::forgetWrites();
            // What the service has stored in this row, kept apart from the fixture's arrays so
            // that it starts empty each time.
            QJsonArray mine; // oldest first
            SameTextWrites writes(stub, "POST", chat ? QByteArray("/api/admin/inbox/t1/reply") : kCardBase + "/comments",
                                  row.second, [&](const Httpd::Request &) {
                                      // The ids follow the order of storing: w0 for the first
                                      // copy, w1 for the second. The text is the same, so only the
                                      // id and the time differ.
                                      const QString id = QStringLiteral("w%1").arg(mine.size());
                                      mine.append(chat ? QJsonObject{{"id", id}, {"text", text}, {"direction", "outbound"},
                                                                     {"createdAt", nowIso()}}
                                                       : QJsonObject{{"id", id}, {"text", text}, {"createdAt", nowIso()}});
                                  });
            // The stored copies as the service lists them at the moment: while the first one is
            // held back, the oldest is missing. A single match for the text then says nothing
            // about the first send.
            const auto listed = [&] {
                QJsonArray list = mine;
                if (writes.firstHidden() && !list.isEmpty())
                    list.removeFirst();
                return list;
            };
            stub.on("GET", kCardBase, [&](const Httpd::Request &) {
                // Comments are listed newest first: w0 and w1 come out as w1, w0 and then the
                // fixture's old comment.
                QJsonArray newestFirst;
                const QJsonArray list = listed();
                for (qsizetype i = list.size() - 1; i >= 0; --i)
                    newestFirst.append(list.at(i));
                for (const QJsonValue &c : std::as_const(comments))
                    newestFirst.append(c);
                return StubReply::json(
                    QJsonDocument(QJsonObject{{"firstName", "Анна"}, {"comments", newestFirst}}).toJson());
            });
            stub.on("GET", "/api/admin/inbox/t1/messages", [&](const Httpd::Request &) {
                // Messages run the other way: the fixture's own first, then w0 and w1.
                QJsonArray list = messages;
                for (const QJsonValue &m : listed())
                    list.append(m);
                return StubReply::json(QJsonDocument(QJsonObject{{"messages", list}}).toJson());
            });
            ClientCardStore card{cardClient(), [] { return QStringLiteral("tk"); }};
            ASSERT_TRUE(await(card.load()).ok());
            if (chat) {
                ASSERT_TRUE(await(card.openChat(QStringLiteral("t1"), QStringLiteral("WA"))).ok());
            }
            // The second press comes after the first has finished, so it is a new message with an
            // old text and not a double click. The text is set each time because a successful send
            // empties the field.
            for (int press = 1; press <= 2; ++press) {
                if (chat) {
                    card.setChatText(text);
                    ASSERT_TRUE(await(card.sendChat()).ok());
                } else {
                    card.setNewComment(text);
                    ASSERT_TRUE(await(card.sendComment()).ok());
                }
                // Both presses have to reach the server; taking the second for a repeat of the
                // first would stop it here.
                EXPECT_EQ(writes.arrived(), press);
            }
            // Counts what the service stored, whether or not it was listed at the time.
            EXPECT_EQ(mine.size(), row.copies);
            EXPECT_FALSE(chat ? card.isChatSending() : card.isSendingComment());
            EXPECT_FALSE((chat ? card.chatNote() : card.commentNote()).has_value());
            const QString left = chat ? card.chatText() : card.newComment();
            // Counts by text; the fixture's own comment and message have other texts, so only this
            // row's copies are found.
            int shown = 0;
            if (chat) {
                for (const Models::ThreadMessage &m : card.chatMessages())
                    shown += m.text == text ? 1 : 0;
            } else if (card.bundle()) {
                for (const Api::ClientBundleComment &c : card.bundle()->comments)
                    shown += c.text == text ? 1 : 0;
            }
            // For a lost second send, the first copy with the same text must not be taken as proof
            // that it arrived, or the text would be cleared and the message lost.
            if (row.failed) {
                EXPECT_EQ(left, text) << "not sent: the text stays for sending again";
            } else {
                EXPECT_TRUE(left.isEmpty());
                EXPECT_EQ(shown, 2) << "both copies shown";
            }
        }
    }
}
