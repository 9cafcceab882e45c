// Client card reads and writes, preferences and the global search, against
// the scripted stub.
#include "Await.h"
#include "StubApiTest.h"
#include "StubServer.h"
#include "api/ClientCard.h"
#include "api/CrmActions.h"
#include "api/Preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

const QString kToken = QStringLiteral("tk");

// Tests script a reply with stub.on, run the call through await, then check two things: the
// outcome and the request the stub recorded in stub.last().
class ClientCard : public StubApiTest {};

// Malformed JSON and a non-object root both come back as an empty object. Comparing parsed objects
// ignores key order and whitespace, but a broken body would compare equal to {}.
QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// A row whose id is missing or not a string adds an empty string, so the result has as many
// entries as there are rows.
QStringList idsOf(const QList<QJsonObject> &rows)
{
    QStringList out;
    for (const QJsonObject &o : rows)
        out << o.value("id").toString();
    return out;
}

} // namespace

// ---------------------------------------------------------------- reads

TEST_F(ClientCard, ExternalMessagesQueryAndListChoice)
{
    struct Case {
        QByteArray body;
        QStringList ids;
    };
    // The "messages" list wins when it is an array made up of objects, even an empty one. A stray
    // 2 inside it, or an object in its place, disqualifies the whole list and "items" is used
    // instead. If "items" holds a stray value too, or the root is an array, the call still
    // succeeds with no rows.
    const Case cases[] = {
        {R"({"messages":[{"id":"m1"}],"items":[{"id":"i1"}]})", {"m1"}},
        {R"({"messages":[],"items":[{"id":"i1"}]})", {}},
        {R"({"messages":[{"id":"m1"},2],"items":[{"id":"i1"}]})", {"i1"}},
        {R"({"messages":{"id":"m1"},"items":[{"id":"i1"}]})", {"i1"}},
        {R"({"items":[{"id":"i1"},"x"]})", {}},
        {R"([{"id":"m1"}])", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        // The same route is scripted again for each body, and the expectations rely on the newest
        // reply replacing the one before.
        stub.on("GET", "/api/external-messages", StubReply::json(c.body));
        const auto out = await(Api::externalMessages(QStringLiteral("c/1 &"), 30, kToken));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        EXPECT_EQ(idsOf(*out.value), c.ids);
        // In the query the slash stays literal, while the space and the ampersand become %20 and
        // %26. A raw ampersand would end clientId early and start another parameter.
        EXPECT_EQ(stub.last().target, "/api/external-messages?clientId=c/1%20%26&limit=30");
    }
}

TEST_F(ClientCard, CardSearchAndPreferenceReadsRejectAScalarRoot)
{
    // A bare scalar is not a JSON object or array: the reader's error.
    stub.on("GET", "/api/external-messages", StubReply::json("5"));
    // Each route gets a different scalar (number, boolean, string, null), so no kind of bare value
    // slips through as an empty result.
    stub.on("GET", "/api/bonuses/admin/balance/c1", StubReply::json("true"));
    stub.on("GET", "/api/preferences", StubReply::json("\"mac\""));
    stub.on("GET", "/api/admin/search", StubReply::json("null"));
    EXPECT_TRUE(await(Api::externalMessages(QStringLiteral("c1"), 1, kToken)).failedWith<Lumera::JsonError>());
    EXPECT_TRUE(await(Api::bonusBalance(QStringLiteral("c1"), kToken)).failedWith<Lumera::JsonError>());
    EXPECT_TRUE(await(Api::getPreferences(kToken)).failedWith<Lumera::JsonError>());
    EXPECT_TRUE(await(Api::globalSearch(QStringLiteral("a"), kToken)).failedWith<Lumera::JsonError>());
    // A success status does not excuse the body: getPreferences still parses a 204 reply and
    // reports the parse failure.
    stub.on("GET", "/api/preferences", StubReply::json("", 204));
    EXPECT_TRUE(await(Api::getPreferences(kToken)).failedWith<Lumera::JsonError>()) << "an empty body is not JSON";
}

TEST_F(ClientCard, BonusBalanceTakesJsonNumbersOnly)
{
    struct Case {
        QByteArray body;
        double balance, earned, spent;
    };
    // The text "1200" and null both read as 0, yet true reads as 1, because a JSON boolean
    // converts to a number here. Missing members and an array root also give zeros, not an error.
    const Case cases[] = {
        {R"({"balance":1200.5,"totalEarned":3000,"totalSpent":1799.5})", 1200.5, 3000, 1799.5},
        {R"({"balance":"1200","totalEarned":null,"totalSpent":true})", 0, 0, 1},
        {R"({})", 0, 0, 0},
        {R"([1,2,3])", 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        // As a path segment the slash in the id must be %2F, unlike in the externalMessages query.
        // Left raw, it would split c/1 into two segments and miss this route.
        stub.on("GET", "/api/bonuses/admin/balance/c%2F1", StubReply::json(c.body));
        const auto out = await(Api::bonusBalance(QStringLiteral("c/1"), kToken));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        // Exact comparison of doubles is sound here because 1200.5 and 1799.5 have exact binary
        // representations.
        EXPECT_EQ(out.value->balance, c.balance);
        EXPECT_EQ(out.value->totalEarned, c.earned);
        EXPECT_EQ(out.value->totalSpent, c.spent);
    }
}

// ---------------------------------------------------------------- writes

TEST_F(ClientCard, CommentAndTagBodies)
{
    // Both replies have an empty body, so these writes must succeed on the status and not try to
    // read JSON.
    stub.on("POST", "/api/crm/clients/c1/comments", StubReply::json("", 201));
    stub.on("POST", "/api/crm/clients/c1/tags", StubReply::json("", 201));
    // The null QString must arrive as an empty JSON string, not as null and not as a missing
    // member.
    ASSERT_TRUE(await(Api::addClientComment(QStringLiteral("c1"), QString(), kToken)).ok());
    EXPECT_EQ(stub.last().header("content-type"), "application/json");
    // The extra parentheses around QJsonObject are needed because the preprocessor does not treat
    // braces as grouping and would split the macro arguments at the comma.
    EXPECT_EQ(object(stub.last().body), (QJsonObject{{"text", ""}})) << "an empty comment is sent as it is";
    ASSERT_TRUE(await(Api::addClientTag(QStringLiteral("c1"), QStringLiteral("избранное"), kToken)).ok());
    EXPECT_EQ(object(stub.last().body), (QJsonObject{{"tag", "избранное"}}));
    EXPECT_TRUE(stub.last().body.contains("избранное")) << "the tag travels unencoded inside the JSON";
}

TEST_F(ClientCard, TagsInThePathAreOneSegment)
{
    struct Case {
        QString tag;
        QByteArray path;
    };
    // Characters with a meaning in a URL are percent-encoded: a slash would add a segment, # would
    // start a fragment and ? a query. "50% off?" becomes 50%25%20off%3F, its own percent sign
    // included. Three dots are an ordinary name, not a dot segment, so that tag is sent unchanged.
    const Case cases[] = {
        {QStringLiteral("избранное"), "/api/crm/clients/c1/tags/%D0%B8%D0%B7%D0%B1%D1%80%D0%B0%D0%BD%D0%BD%D0%BE%D0%B5"},
        {QStringLiteral("a/b"), "/api/crm/clients/c1/tags/a%2Fb"},
        {QStringLiteral("#x"), "/api/crm/clients/c1/tags/%23x"},
        {QStringLiteral("50% off?"), "/api/crm/clients/c1/tags/50%25%20off%3F"},
        {QStringLiteral("..."), "/api/crm/clients/c1/tags/..."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        stub.on("DELETE", c.path, StubReply::json("", 204));
        // Forgets the requests of earlier cases so that the count below is 1. The reply scripted
        // just before has to survive this call, or the DELETE would find no route.
        stub.clear();
        const auto out = await(Api::removeClientTag(QStringLiteral("c1"), c.tag, kToken));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        ASSERT_EQ(stub.requests().size(), 1);
        EXPECT_EQ(stub.last().method, "DELETE");
        // Compares the encoded target. Once decoded, a%2Fb and a/b would look the same and the
        // check would prove nothing.
        EXPECT_EQ(stub.last().target, c.path);
        EXPECT_TRUE(stub.last().body.isEmpty());
        EXPECT_FALSE(stub.last().hasHeader("content-type"));
    }
}

TEST_F(ClientCard, DotSegmentsAreRefusedUnsent)
{
    // The network layer folds "." and ".." (even as %2E): DELETE .../tags/..
    // would otherwise go to the client itself.
    stub.fallback([](const Httpd::Request &) { return StubReply::json("{}"); });
    const QString t = kToken;
    // The common signature lets calls to different endpoints share one array. bonusBalance returns
    // a value, so its lambda is itself a coroutine that awaits the call and drops the result. Dots
    // are tried as a tag, a client id, a link id, a draft id and a deal id.
    const std::function<QCoro::Task<void>()> calls[] = {
        [=] { return Api::removeClientTag(QStringLiteral("c1"), QStringLiteral(".."), t); },
        [=] { return Api::removeClientTag(QStringLiteral("c1"), QStringLiteral("."), t); },
        [=] { return Api::addClientTag(QStringLiteral(".."), QStringLiteral("x"), t); },
        [=] { return Api::revokeAccessLink(QStringLiteral(".."), t); },
        [=] { return Api::nyufaSkip(QStringLiteral(".."), t); },
        [=] { return Api::addDealComment(QStringLiteral("."), QStringLiteral("x"), t); },
        []() -> QCoro::Task<void> { co_await Api::bonusBalance(QStringLiteral(".."), QStringLiteral("tk")); },
    };
    for (const auto &call : calls) {
        stub.clear();
        const auto out = await(call());
        EXPECT_TRUE(out.failedWith<Api::ApiError>());
        EXPECT_EQ(out.errorText, QStringLiteral("Недопустимое значение в адресе запроса"));
        // The streamed text is evaluated only when the expectation fails, so last() is not asked
        // for a request while the list is empty.
        EXPECT_TRUE(stub.requests().isEmpty()) << stub.last().target.toStdString();
    }
}

TEST_F(ClientCard, OwnRequestsAndPostHelperWordFailuresDifferently)
{
    // One reply with a readable server message is given to three routes, so any difference in the
    // error text comes from the calling code.
    const StubReply refused = StubReply::json(R"({"message":"Нет доступа"})", 403);
    stub.on("POST", "/api/crm/clients/c1/comments", refused);
    stub.on("POST", "/api/crm/clients/c1/tags", refused);
    stub.on("POST", "/api/deals/d1/comments", refused);
    // Here "message" is an array, not a string, so there is no text to show and the helper falls
    // back to the status number.
    stub.on("POST", "/api/crm/lead-follow-up/late-drafts/x1/approve", StubReply::json(R"({"message":["a"]})", 409));
    // A body that is not JSON must not surface as a parse error; it leads to the same fallback.
    stub.on("POST", "/api/crm/lead-follow-up/late-drafts/x1/skip", StubReply::json("<html>", 500));
    // Client comments and tags ignore the server's message and report the status in their own
    // wording.
    EXPECT_EQ(await(Api::addClientComment(QStringLiteral("c1"), QStringLiteral("t"), kToken)).errorText,
              QStringLiteral("Ошибка сервера (403)"));
    EXPECT_EQ(await(Api::addClientTag(QStringLiteral("c1"), QStringLiteral("t"), kToken)).errorText,
              QStringLiteral("Ошибка сервера (403)"));
    // The post helper prefers the server's text. Without one it writes "Ошибка (409)", which is
    // shorter than the "Ошибка сервера (403)" above, so the two paths stay distinguishable.
    EXPECT_EQ(await(Api::addDealComment(QStringLiteral("d1"), QStringLiteral("t"), kToken)).errorText, QStringLiteral("Нет доступа"));
    EXPECT_EQ(await(Api::nyufaApprove(QStringLiteral("x1"), std::nullopt, kToken)).errorText, QStringLiteral("Ошибка (409)"));
    EXPECT_EQ(await(Api::nyufaSkip(QStringLiteral("x1"), kToken)).errorText, QStringLiteral("Ошибка (500)"));
}

// Calls the body builder directly, so no stub or event loop is involved. The wire form is checked
// in the post helper test below.
TEST(NyufaApproveBody, BlankTextsSendAnEmptyObject)
{
    struct Case {
        std::optional<QString> text;
        QJsonObject body;
    };
    // Mixes a plain space and a tab with no-break, em and ideographic spaces, so trimming ASCII
    // alone would not pass.
    const QString spaces = QStringLiteral(" \t\u00A0\u2003\u3000 ");
    // Text made of horizontal spaces counts as blank and gives {}, as does an absent or null text.
    // A line break does not count as blank, so "\n\n" is sent. The blank test does not alter what
    // is sent: the greeting keeps its leading spaces and trailing tab.
    const Case cases[] = {
        {std::nullopt, QJsonObject()},
        {QString(), QJsonObject()},
        {spaces, QJsonObject()},
        {QStringLiteral("\n\n"), QJsonObject{{"text", "\n\n"}}},
        {QStringLiteral(" \n "), QJsonObject{{"text", " \n "}}},
        {QStringLiteral("  Здравствуйте!\t"), QJsonObject{{"text", "  Здравствуйте!\t"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(Api::nyufaApproveBody(c.text), c.body);
    }
}

TEST_F(ClientCard, ApproveSkipAndDealCommentGoThroughThePostHelper)
{
    // The replies are empty with 200 or 201, which the helper has to accept as success.
    stub.on("POST", "/api/crm/lead-follow-up/late-drafts/d%2F1/approve", StubReply::json("", 200));
    stub.on("POST", "/api/crm/lead-follow-up/late-drafts/d%2F1/skip", StubReply::json("", 200));
    stub.on("POST", "/api/deals/D%231/comments", StubReply::json("", 201));
    ASSERT_TRUE(await(Api::nyufaApprove(QStringLiteral("d/1"), QStringLiteral("  "), kToken)).ok());
    // A blank text still sends a JSON object, byte for byte {}, not an empty body.
    EXPECT_EQ(stub.last().body, "{}");
    ASSERT_TRUE(await(Api::nyufaApprove(QStringLiteral("d/1"), QStringLiteral(" Текст "), kToken)).ok());
    EXPECT_EQ(object(stub.last().body), (QJsonObject{{"text", " Текст "}}));
    // Skip has no text to pass on, but it goes out with the same {} body and JSON content type as
    // a blank approval.
    ASSERT_TRUE(await(Api::nyufaSkip(QStringLiteral("d/1"), kToken)).ok());
    EXPECT_EQ(stub.last().body, "{}");
    EXPECT_EQ(stub.last().header("content-type"), "application/json");
    // The # in the deal id has to travel as %23; raw, it would start a fragment and cut the rest
    // of the path off.
    ASSERT_TRUE(await(Api::addDealComment(QStringLiteral("D#1"), QStringLiteral("Чек"), kToken)).ok());
    EXPECT_EQ(object(stub.last().body), (QJsonObject{{"text", "Чек"}}));
    EXPECT_EQ(stub.last().header("authorization"), "Bearer tk");
}

TEST_F(ClientCard, WritesWithAnEmptyIdAreRefusedUnsent)
{
    // With every route answering successfully, an unguarded empty id would produce a recorded
    // request and no error.
    stub.fallback([](const Httpd::Request &) { return StubReply::json("{}"); });
    struct Case {
        const char *name;
        std::function<QCoro::Task<void>()> run;
        QString message;
    };
    const QString e;
    const QString t = kToken;
    // Each row leaves one id empty and expects the message that names the missing thing.
    // removeClientTag has two rows because its client and its tag are checked separately, with
    // different messages. Calls that return a value are wrapped in a coroutine that discards it.
    const Case cases[] = {
        {"revoke", [=] { return Api::revokeAccessLink(e, t); }, QStringLiteral("Не выбрана ссылка доступа")},
        {"password", []() -> QCoro::Task<void> { co_await Api::setClientPassword(QString(), QStringLiteral("secret1"), QStringLiteral("tk")); },
         QStringLiteral("Не указан пользователь")},
        {"approve", [=] { return Api::nyufaApprove(e, QStringLiteral("x"), t); }, QStringLiteral("Не выбран черновик")},
        {"skip", [=] { return Api::nyufaSkip(e, t); }, QStringLiteral("Не выбран черновик")},
        {"lead task", [=] { return Api::addRawLeadTask(e, QStringLiteral("x"), t); }, QStringLiteral("Не указана зацепка")},
        {"lead note", [=] { return Api::addRawLeadComment(e, QStringLiteral("x"), t); }, QStringLiteral("Не указана зацепка")},
        {"comment", [=] { return Api::addClientComment(e, QStringLiteral("x"), t); }, QStringLiteral("Не указан клиент")},
        {"add tag", [=] { return Api::addClientTag(e, QStringLiteral("x"), t); }, QStringLiteral("Не указан клиент")},
        {"remove tag", [=] { return Api::removeClientTag(QStringLiteral("c1"), e, t); }, QStringLiteral("Не указан тег")},
        {"remove tag of nobody", [=] { return Api::removeClientTag(e, QStringLiteral("x"), t); }, QStringLiteral("Не указан клиент")},
        {"deal comment", [=] { return Api::addDealComment(e, QStringLiteral("x"), t); }, QStringLiteral("Не указана сделка")},
        {"cabinet link", []() -> QCoro::Task<void> { co_await Api::sendCabinetLink(QString(), QStringLiteral("tk")); },
         QStringLiteral("Не указан клиент")},
        {"advice", []() -> QCoro::Task<void> {
             co_await Api::adviceLocalSubmit(QString(), QStringLiteral("a"), QStringLiteral("m"), QStringLiteral("tk"));
         },
         QStringLiteral("Не указан клиент")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each row with no recorded requests, so a leak is blamed on the call that caused
        // it.
        stub.clear();
        const auto out = await(c.run());
        EXPECT_TRUE(out.failedWith<Api::ApiError>());
        EXPECT_EQ(out.errorText, c.message);
        EXPECT_TRUE(stub.requests().isEmpty()) << stub.last().target.toStdString();
    }
}

// ---------------------------------------------------------------- preferences

TEST_F(ClientCard, PreferencesReadAndPatch)
{
    stub.on("GET", "/api/preferences", StubReply::json(R"({"mac":{"sidebarOrder":["Сделки"]},"web":1})"));
    const auto read = await(Api::getPreferences(kToken));
    ASSERT_TRUE(read.ok()) << read.errorText.toStdString();
    // The whole root object is returned, including "web" with its non-object value; nothing is
    // filtered down to "mac".
    EXPECT_EQ(*read.value, object(R"({"mac":{"sidebarOrder":["Сделки"]},"web":1})"));

    // An array is valid JSON but not an object, so it reads as empty preferences, whereas the
    // scalar root tested earlier is an error.
    stub.on("GET", "/api/preferences", StubReply::json(R"([{"mac":{}}])"));
    const auto array = await(Api::getPreferences(kToken));
    ASSERT_TRUE(array.ok()) << array.errorText.toStdString();
    EXPECT_TRUE(array.value->isEmpty());

    // The reply is not JSON and the patch still succeeds, so success depends on the status alone.
    stub.on("PATCH", "/api/preferences", StubReply::json("whatever", 200));
    const QJsonObject prefs{{"mac", QJsonObject{{"sidebarOrder", QJsonArray{"Сделки"}}, {"headerButtons", QJsonArray{"gap", "search"}}}}};
    ASSERT_TRUE(await(Api::patchPreferences(prefs, kToken)).ok());
    EXPECT_EQ(stub.last().method, "PATCH");
    EXPECT_EQ(stub.last().header("content-type"), "application/json");
    EXPECT_EQ(object(stub.last().body), prefs);

    // The server's own message is dropped in favour of the status, as with client comments.
    stub.on("PATCH", "/api/preferences", StubReply::json(R"({"message":"нет"})", 401));
    EXPECT_EQ(await(Api::patchPreferences(prefs, kToken)).errorText, QStringLiteral("Ошибка сервера (401)"));
}

// ---------------------------------------------------------------- global search

TEST_F(ClientCard, GlobalSearchQueryIsSentUntrimmed)
{
    // The route is registered without a query, so this one reply serves all the cases below.
    stub.on("GET", "/api/admin/search", StubReply::json("{}"));
    struct Case {
        QString text;
        QByteArray target;
    };
    // An empty text still sends q=, and the spaces around the name are kept as %20. The plus must
    // become %2B because servers commonly read a raw + as a space, and & and = are encoded so that
    // "x=1" stays part of the search text.
    const Case cases[] = {
        {QString(), "/api/admin/search?q=&extended=true&limit=8"},
        {QStringLiteral(" Анна "), "/api/admin/search?q=%20%D0%90%D0%BD%D0%BD%D0%B0%20&extended=true&limit=8"},
        {QStringLiteral("+7 900&x=1"), "/api/admin/search?q=%2B7%20900%26x%3D1&extended=true&limit=8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        const auto out = await(Api::globalSearch(c.text, kToken));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        EXPECT_TRUE(out.value->isEmpty());
        EXPECT_EQ(stub.last().target, c.target);
    }
}

TEST_F(ClientCard, GlobalSearchGroupsInFixedOrder)
{
    // The reply lists groups out of order and damages several. "clients" is a bare array and
    // "messages" lacks "items", so both are dropped. The stray "bad" costs "rawLeads" its valid r1
    // as well, whereas in "deals" only the entry with the numeric id 8 is lost. A group with an
    // unfamiliar key is ignored.
    stub.on("GET", "/api/admin/search", StubReply::json(R"({
        "emailMessages":{"items":[{"id":"e1","title":"Письмо"}]},
        "unknownGroup":{"items":[{"id":"u1"}]},
        "clients":[{"id":"c-array"}],
        "deals":{"items":[{"id":"7","title":"Сделка","subtitle":"Анна","href":"/admin/deals/7"},{"id":8},{"id":"9","type":"deal-x","title":3}]},
        "leads":{"items":[{"id":"7","type":"lead"}]},
        "rawLeads":{"items":[{"id":"r1"},"bad"]},
        "messages":{"list":[{"id":"m1"}]},
        "payments":{"items":[{"id":"p1","type":"payment"}]},
        "comments":{"items":[]},
        "chatMessages":{"items":[{"id":"ch1","href":5}]}
    })"));
    const auto out = await(Api::globalSearch(QStringLiteral("a"), kToken));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    struct Want {
        const char *id, *type, *title, *subtitle, *href;
    };
    // The id is the group key, a colon and the item's id, which keeps deal 7 and lead 7 apart. A
    // missing type falls back to the group key; a given one such as "deal-x" is kept without
    // changing the id prefix. A title of 3 or an href of 5 reads as empty. emailMessages came
    // first in the reply but ends up last.
    const Want want[] = {
        {"deals:7", "deals", "Сделка", "Анна", "/admin/deals/7"},
        {"deals:9", "deal-x", "", "", ""},
        {"leads:7", "lead", "", "", ""},
        {"payments:p1", "payment", "", "", ""},
        {"chatMessages:ch1", "chatMessages", "", "", ""},
        {"emailMessages:e1", "emailMessages", "Письмо", "", ""},
    };
    // Stops the test on a wrong count, since the loop below indexes six entries.
    ASSERT_EQ(out.value->size(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(want[i].id);
        const Api::SearchHitServer &h = out.value->at(i);
        EXPECT_EQ(h.id, QString::fromUtf8(want[i].id));
        EXPECT_EQ(h.type, QString::fromUtf8(want[i].type));
        EXPECT_EQ(h.title, QString::fromUtf8(want[i].title));
        EXPECT_EQ(h.subtitle, QString::fromUtf8(want[i].subtitle));
        EXPECT_EQ(h.href, QString::fromUtf8(want[i].href));
    }
}
