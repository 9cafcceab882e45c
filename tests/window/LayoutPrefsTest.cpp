// The sidebar order and header buttons: reading user defaults, merging the
// server's copy (through the real service client against the HTTP stub) and
// saving to both.
#include "Await.h"
#include "StubServer.h"
#include "window/ApiPreferencesBackend.h"
#include "window/LayoutPrefsModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace Window;
using namespace TestSupport;

namespace {

// Names just the leading sections and lets completeOrder add the rest. Expectations built this way
// go through the same completion as the code under test, so they check which names are accepted
// and in what sequence, not how the tail is filled.
QList<Section> order(std::initializer_list<Section> first)
{
    return LayoutPrefs::completeOrder(QList<Section>(first));
}

// Malformed text gives a null document and so an empty object: a typo in a row would read as {}
// instead of failing on its own.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

TEST(LayoutPrefs, StoredSidebarOrder)
{
    struct Row {
        const char *stored;
        std::optional<QList<Section>> expected;
    };
    // Empty text means nothing was stored and gives nullopt, while ",,," counts as a stored value
    // with no usable name and gives the default order. The third row splits into six parts: the
    // unknown name, the two empty parts and the lower-case "оплаты" are dropped, leaving Курсы and
    // Ещё.
    const std::vector<Row> rows{
        {"", std::nullopt},
        {"Клиенты,Оплаты", order({Section::clients, Section::payments})},
        {"Нет такого,,Курсы,,оплаты,Ещё", order({Section::courses, Section::more})},
        {",,,", LayoutPrefs::completeOrder({})},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.stored);
        EXPECT_EQ(LayoutPrefs::orderFromStored(QString::fromUtf8(row.stored)), row.expected);
    }
    // Pins completion itself, which the rows above take for granted.
    EXPECT_EQ(LayoutPrefs::completeOrder({}), defaultSectionOrder());
}

TEST(LayoutPrefs, StoredHeaderButtons)
{
    struct Row {
        const char *stored;
        std::optional<QStringList> expected;
    };
    // Unlike the sidebar order, the header list is not filled up with the missing names, and a
    // repeated button stays repeated. "search" is the exception: it is appended when absent, even
    // if no other name survives, and keeps its place when present, as third of four in the second
    // row.
    const std::vector<Row> rows{
        {"", std::nullopt},
        {"Оплаты,gap,search,Пульс", QStringList{"Оплаты", "gap", "search", "Пульс"}},
        {"Оплаты,Пульс", QStringList{"Оплаты", "Пульс", "search"}},
        {"foo,bar,,", QStringList{"search"}},
        {"Оплаты,Оплаты", QStringList{"Оплаты", "Оплаты", "search"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.stored);
        EXPECT_EQ(LayoutPrefs::headerFromStored(QString::fromUtf8(row.stored)), row.expected);
    }
}

TEST(LayoutPrefs, ServerCopy)
{
    struct Row {
        const char *answer;
        std::optional<QList<Section>> order;
        std::optional<QStringList> header;
    };
    // The two lists are judged separately, and one with no usable name is nullopt, so the caller
    // can keep what it has; a stored string of unknown names gives defaults instead. An unknown
    // string is skipped (["Атлас", "x"] keeps Атлас), but an element that is not a string rejects
    // the whole list: ["Оплаты", 3] gives nullopt although Оплаты is valid.
    const std::vector<Row> rows{
        {R"({})", std::nullopt, std::nullopt},
        {R"({"mac": 5})", std::nullopt, std::nullopt},
        {R"({"mac": {"sidebarOrder": [], "headerButtons": []}})", std::nullopt, std::nullopt},
        {R"({"mac": {"sidebarOrder": ["x"], "headerButtons": ["y"]}})", std::nullopt, std::nullopt},
        {R"({"mac": {"sidebarOrder": "Оплаты", "headerButtons": {"a": 1}}})", std::nullopt, std::nullopt},
        {R"({"mac": {"sidebarOrder": ["Оплаты", 3]}})", std::nullopt, std::nullopt},
        {R"({"mac": {"sidebarOrder": ["Атлас", "x"], "headerButtons": ["Сделки", "gap"]}})",
         order({Section::atlas}), QStringList{"Сделки", "gap", "search"}},
        {R"({"other": 1, "mac": {"headerButtons": ["search", "Курсы"]}})", std::nullopt,
         QStringList{"search", "Курсы"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.answer);
        const LayoutPrefs::ServerLists lists = LayoutPrefs::fromServer(json(row.answer));
        EXPECT_EQ(lists.order, row.order);
        EXPECT_EQ(lists.header, row.header);
    }
}

TEST(LayoutPrefs, SaveBody)
{
    // The body carries the lists exactly as passed: two sections in, two names out, with no
    // completion at this level.
    const QJsonObject body = LayoutPrefs::macBody({Section::pulse, Section::inbox}, {"Оплаты", "search"});
    EXPECT_EQ(body.keys(), QStringList{"mac"});
    const QJsonObject mac = body.value("mac").toObject();
    EXPECT_EQ(mac.value("sidebarOrder").toArray(), QJsonArray({"Пульс", "Общение"}));
    EXPECT_EQ(mac.value("headerButtons").toArray(), QJsonArray({"Оплаты", "search"}));
}

// Tests set the stub's replies, the defaults and the token first and then build the store, which
// works on this fixture's defaults and so must go before the fixture does.
class LayoutPrefsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { stub.makeCurrent(); }

    std::unique_ptr<LayoutPrefsStore> makeStore()
    {
        // The token is read through the fixture when the store asks for it, so a test signs out by
        // resetting the member.
        return std::make_unique<LayoutPrefsStore>(defaults, std::make_shared<ApiPreferencesBackend>(),
                                                  [this] { return token; });
    }

    StubServer stub;
    MemoryDefaults defaults;
    std::optional<QString> token = QStringLiteral("secret-token");
};

TEST_F(LayoutPrefsStoreTest, DefaultsWithNothingStoredAndNoUsableServerCopy)
{
    // "?" matches no section and headerButtons is missing, so neither list is usable.
    stub.on("GET", "/api/preferences", StubReply::json(R"({"mac": {"sidebarOrder": ["?"]}})"));
    auto store = makeStore();
    store->applyCachedPrefs();
    ASSERT_TRUE(await(store->loadPrefsFromServer()).ok());
    EXPECT_EQ(store->sectionOrder(), defaultSectionOrder());
    EXPECT_EQ(store->headerLayout(), LayoutPrefs::defaultHeaderLayout());
    // Falling back to the defaults stores nothing: the keys stay absent.
    EXPECT_FALSE(defaults.contains(LayoutPrefs::kSidebarOrderKey));
    EXPECT_FALSE(defaults.contains(LayoutPrefs::kHeaderButtonsKey));
    ASSERT_EQ(stub.requests().size(), 1);
    EXPECT_EQ(stub.last().header("authorization"), "Bearer secret-token");
}

TEST_F(LayoutPrefsStoreTest, ServerCopyWinsListByListAndBecomesTheLocalCopy)
{
    defaults.setValue(LayoutPrefs::kSidebarOrderKey, QStringLiteral("Курсы"));
    defaults.setValue(LayoutPrefs::kHeaderButtonsKey, QStringLiteral("Оплаты,search"));
    stub.on("GET", "/api/preferences",
            StubReply::json(R"({"mac": {"sidebarOrder": [], "headerButtons": ["Атлас", "gap"]}})"));
    auto store = makeStore();
    // The local lists have to be in the store before the answer is merged, or an unusable server
    // list would have nothing of the user's to leave in place.
    store->applyCachedPrefs();
    EXPECT_EQ(store->sectionOrder().first(), Section::courses);
    ASSERT_TRUE(await(store->loadPrefsFromServer()).ok());
    // The unusable server order leaves the local one; the usable header list replaces it.
    EXPECT_EQ(store->sectionOrder().first(), Section::courses);
    EXPECT_EQ(store->headerLayout(), (QStringList{"Атлас", "gap", "search"}));
    // The header is stored as merged, with "search" added, while the untouched sidebar key keeps
    // its short text and is not rewritten in completed form.
    EXPECT_EQ(defaults.string(LayoutPrefs::kHeaderButtonsKey), QStringLiteral("Атлас,gap,search"));
    EXPECT_EQ(defaults.string(LayoutPrefs::kSidebarOrderKey), QStringLiteral("Курсы"));
    // The merge never writes back.
    EXPECT_TRUE(stub.requestsTo("/api/preferences").size() == 1);
}

TEST_F(LayoutPrefsStoreTest, ServerFailuresChangeNothing)
{
    // A server error, a body that is not JSON and JSON that is not an object: the load still
    // reports ok for all three, so callers see no error from it.
    for (const StubReply &reply : {StubReply::json("{}", 500), StubReply::json("not json"), StubReply::json("[1]")}) {
        stub.on("GET", "/api/preferences", reply);
        defaults.setValue(LayoutPrefs::kHeaderButtonsKey, QStringLiteral("Пульс"));
        auto store = makeStore();
        store->applyCachedPrefs();
        const auto outcome = await(store->loadPrefsFromServer());
        EXPECT_TRUE(outcome.ok()) << outcome.errorText.toStdString();
        EXPECT_EQ(store->headerLayout(), (QStringList{"Пульс", "search"}));
    }
}

TEST_F(LayoutPrefsStoreTest, SignedOutMakesNoRequestAndSavesLocallyOnly)
{
    token.reset();
    auto store = makeStore();
    ASSERT_TRUE(await(store->loadPrefsFromServer()).ok());
    store->setSectionOrder(order({Section::robots}));
    store->saveMacPrefs();
    EXPECT_EQ(defaults.string(LayoutPrefs::kSidebarOrderKey).section(',', 0, 0), QStringLiteral("Роботы"));
    // No header was set, yet saving writes both lists, so the default buttons land in the defaults
    // too.
    EXPECT_EQ(defaults.string(LayoutPrefs::kHeaderButtonsKey), QStringLiteral("Оплаты,Комментарии,Клиенты,Пульс,search"));
    // Gives a request that was merely queued the time to reach the stub before the count is
    // checked.
    waitUntilIdle();
    EXPECT_TRUE(stub.requests().isEmpty());
}

TEST_F(LayoutPrefsStoreTest, SaveSendsTheListsAsTheyAreWhenTheTaskRuns)
{
    stub.on("PATCH", "/api/preferences", StubReply::json("{}"));
    auto store = makeStore();
    int finished = 0;
    // The sends run after saveMacPrefs returns, so the test counts this signal to know when both
    // are done.
    QObject::connect(store.get(), &LayoutPrefsStore::serverSaveFinished, [&] { ++finished; });
    store->saveMacPrefs();
    // Changed before the task ran: both sends carry the latest lists.
    store->setHeaderLayout({"Атлас", "search"});
    store->saveMacPrefs();
    ASSERT_TRUE(spinUntil([&] { return finished == 2; }));
    // Two saves in quick succession are not merged into one request.
    ASSERT_EQ(stub.requests().size(), 2);
    for (const auto &req : stub.requests()) {
        EXPECT_EQ(req.method, "PATCH");
        EXPECT_EQ(req.header("authorization"), "Bearer secret-token");
        const QJsonObject body = QJsonDocument::fromJson(req.body).object();
        EXPECT_EQ(body.keys(), QStringList{"mac"});
        EXPECT_EQ(body["mac"].toObject()["headerButtons"].toArray(), QJsonArray({"Атлас", "search"}));
        // The order goes out complete, all 16 sections, although no order was set.
        EXPECT_EQ(body["mac"].toObject()["sidebarOrder"].toArray().size(), 16);
    }
    EXPECT_EQ(defaults.string(LayoutPrefs::kHeaderButtonsKey), QStringLiteral("Атлас,search"));
}

TEST_F(LayoutPrefsStoreTest, FailedSaveIsIgnored)
{
    stub.on("PATCH", "/api/preferences", StubReply::json("{}", 503));
    auto store = makeStore();
    bool finished = false;
    QObject::connect(store.get(), &LayoutPrefsStore::serverSaveFinished, [&] { finished = true; });
    store->saveMacPrefs();
    // The signal comes after a refused save as well, so waiting for it ends here too; the local
    // copy is kept regardless.
    ASSERT_TRUE(spinUntil([&] { return finished; }));
    EXPECT_FALSE(defaults.string(LayoutPrefs::kSidebarOrderKey).isEmpty());
}

TEST_F(LayoutPrefsStoreTest, AStoreGoneBeforeTheAnswerIsLeftAlone)
{
    StubReply slow = StubReply::json(R"({"mac": {"headerButtons": ["Атлас"]}})");
    // The delay keeps the answer outstanding while the store is destroyed below.
    slow.delayMs = 200;
    stub.on("GET", "/api/preferences", slow);
    auto store = makeStore();
    auto task = store->loadPrefsFromServer();
    store.reset();
    // The task outlives its store and still finishes ok. The header list in the answer is usable
    // and would have been written to the defaults had the store lived, so the absent key shows
    // that the merge was skipped.
    EXPECT_TRUE(await(std::move(task)).ok());
    EXPECT_FALSE(defaults.contains(LayoutPrefs::kHeaderButtonsKey));
}
