// Cabinet access links and password, late drafts, raw-lead tasks and notes and
// the local AI advice round trip, against the scripted stub.
#include "Await.h"
#include "StubApiTest.h"
#include "StubServer.h"
#include "api/CrmActions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

const QString kToken = QStringLiteral("tk");

// Tests here script one route, run the call through await and check the decoded result together
// with the recorded request.
class CrmActions : public StubApiTest {};

QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

// Feeds the reader parsed objects directly, without a request, to pin down how each member type is
// converted.
TEST(AccessLinkReader, MembersAndDefaults)
{
    // Fractions are cut off, so maxUses 2.7 becomes 2, and the number 1 counts as true for
    // isExpired. The creation time carries milliseconds, which must survive the parsing.
    const Api::AccessLink full = Api::parseAccessLink(object(R"({"id":"l1","accessUrl":"https://x/lk/1",
        "expiresAt":"2024-06-01T00:00:00Z","maxUses":2.7,"currentUses":1,"isActive":true,"isExpired":1,"isUsed":false,
        "createdAt":"2024-05-01T00:00:00.250Z"})"));
    EXPECT_EQ(full.id, QStringLiteral("l1"));
    EXPECT_EQ(full.accessUrl, QStringLiteral("https://x/lk/1"));
    EXPECT_EQ(full.expiresAt, QDateTime::fromString(QStringLiteral("2024-06-01T00:00:00Z"), Qt::ISODate));
    EXPECT_EQ(full.maxUses, 2);
    EXPECT_EQ(full.currentUses, 1);
    EXPECT_TRUE(full.isActive);
    EXPECT_TRUE(full.isExpired);
    EXPECT_FALSE(full.isUsed);
    EXPECT_EQ(full.createdAt, QDateTime::fromString(QStringLiteral("2024-05-01T00:00:00.250Z"), Qt::ISODateWithMs));

    // Wrong types fall back to defaults without failing the link: the numeric id reads as an empty
    // text, and 1e30 gives 0 because it cannot fit the integer. The text "true" is not accepted as
    // a boolean, although the number 1 is. An unreadable date and a missing one both end as
    // nullopt.
    const Api::AccessLink sparse =
        Api::parseAccessLink(object(R"({"id":5,"maxUses":"5","currentUses":1e30,"expiresAt":"скоро","isActive":"true"})"));
    EXPECT_EQ(sparse.id, QString());
    EXPECT_EQ(sparse.accessUrl, QString());
    EXPECT_EQ(sparse.maxUses, 0) << "a numeric text is not a JSON number";
    EXPECT_EQ(sparse.currentUses, 0) << "outside the 64-bit range";
    EXPECT_EQ(sparse.expiresAt, std::nullopt);
    EXPECT_FALSE(sparse.isActive);
    EXPECT_EQ(sparse.createdAt, std::nullopt);
}

TEST_F(CrmActions, AccessLinksShapes)
{
    struct Case {
        QByteArray body;
        QStringList ids;
    };
    // The list may be the root itself or sit under "links". An entry that is not an object empties
    // the whole list, while an object with a missing or empty id is dropped alone, as c surviving
    // in the last row shows. Even a scalar root gives an empty list here, not an error.
    const Case cases[] = {
        {R"([{"id":"a"},{"id":"b"}])", {"a", "b"}},
        {R"({"links":[{"id":"a"},{"id":"b"}]})", {"a", "b"}},
        {R"([{"id":"a"},1])", {}},
        {R"({"links":[{"id":"a"},"b"]})", {}},
        {R"({})", {}},
        {R"("links")", {}},
        // a link that could not be revoked is left out
        {R"({"links":[{"accessUrl":"https://x/1"},{"id":"","accessUrl":"https://x/2"},{"id":"c"}]})", {"c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        stub.on("GET", "/api/crm/clients/c%2F1/access-links", StubReply::json(c.body));
        const auto out = await(Api::accessLinks(QStringLiteral("c/1"), kToken));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        // Collects the ids in reply order, so the comparison also catches reordering.
        QStringList ids;
        for (const auto &l : *out.value)
            ids << l.id;
        EXPECT_EQ(ids, c.ids);
    }
}

TEST_F(CrmActions, SendCabinetLinkPostsNothingAndReadsDelivery)
{
    struct Case {
        QByteArray body;
        bool email, wa, tg;
    };
    // The keys "wa" and "tg" feed whatsApp and telegram. The number 1 counts as delivered but the
    // text "yes" does not. If "delivered" is a plain true, no channel can be read from it and all
    // three stay false.
    const Case cases[] = {
        {"{}", false, false, false},
        {R"({"delivered":{"email":true}})", true, false, false},
        {R"({"delivered":{"email":false,"wa":1,"tg":"yes"}})", false, true, false},
        {R"({"delivered":true})", false, false, false},
        {R"([1])", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        stub.on("POST", "/api/crm/clients/c1/cabinet-link", StubReply::json(c.body, 201));
        const auto out = await(Api::sendCabinetLink(QStringLiteral("c1"), kToken));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        EXPECT_EQ(out.value->email, c.email);
        EXPECT_EQ(out.value->whatsApp, c.wa);
        EXPECT_EQ(out.value->telegram, c.tg);
        EXPECT_EQ(stub.last().method, "POST");
        // The request has no body, so it must not announce a content type either. This differs
        // from skipping a draft, which posts {}.
        EXPECT_TRUE(stub.last().body.isEmpty());
        EXPECT_FALSE(stub.last().hasHeader("content-type"));
    }
}

TEST_F(CrmActions, RevokeSendsDeleteToTheLinkOnly)
{
    // The question mark in the id is encoded as %3F, otherwise the rest would be sent as a query.
    // The scripted text is not JSON, and the revoke is still expected to succeed.
    stub.on("DELETE", "/api/crm/clients/access-links/l%2F1%3Fx", StubReply::json("not json at all", 204));
    const auto out = await(Api::revokeAccessLink(QStringLiteral("l/1?x"), kToken));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    EXPECT_EQ(stub.last().method, "DELETE");
    EXPECT_TRUE(stub.last().body.isEmpty());

    // On failure the server's message is ignored and the status is reported.
    stub.on("DELETE", "/api/crm/clients/access-links/l2", StubReply::json(R"({"message":"нет"})", 404));
    const auto missing = await(Api::revokeAccessLink(QStringLiteral("l2"), kToken));
    EXPECT_EQ(missing.errorText, QStringLiteral("Ошибка сервера (404)"));
}

TEST_F(CrmActions, SetClientPasswordSendsItTwiceAndReadsTheVersion)
{
    struct Case {
        QByteArray body;
        int64_t version;
    };
    // A version of 4.9 is cut to 4. A numeric text, a missing member and an array root all give 0,
    // so 0 also stands for a version that could not be read, and the change itself still counts as
    // successful.
    const Case cases[] = {{R"({"passwordVersion":3})", 3}, {R"({"passwordVersion":4.9})", 4}, {R"({"passwordVersion":"5"})", 0},
                          {"{}", 0},                        {"[]", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        stub.on("PATCH", "/api/core/users/u%201/password", StubReply::json(c.body));
        // The quote, the umlaut and the space in the password check that JSON escaping returns
        // exactly the same text, while the space in the user id must become %20 in the path.
        const auto out = await(Api::setClientPassword(QStringLiteral("u 1"), QStringLiteral("p\"ä 1"), kToken));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        EXPECT_EQ(*out.value, c.version);
        const auto &req = stub.last();
        EXPECT_EQ(req.method, "PATCH");
        EXPECT_EQ(req.header("content-type"), "application/json");
        const QJsonObject body = object(req.body);
        // Exactly two members are allowed, so an extra field added to the request would fail here.
        EXPECT_EQ(body.size(), 2);
        EXPECT_EQ(body.value("password").toString(), QStringLiteral("p\"ä 1"));
        EXPECT_EQ(body.value("confirm").toString(), QStringLiteral("p\"ä 1"));
    }
}

TEST_F(CrmActions, LateDraftsKeepPendingOnesWithAnId)
{
    // An entry is kept if its status is exactly "pending" and it has an id. That drops d1 for its
    // capital letter, d5 for being sent and the entry without an id, leaving d2, d3 and d6 in
    // reply order.
    stub.on("GET", "/api/crm/lead-follow-up/late-drafts", StubReply::json(R"([
        {"id":"d1","status":"Pending","draft":"A"},
        {"id":"d2","status":"pending","draft":"B","wave":2.9,"reasoning":"потому что","createdAt":"2024-05-01T00:00:00Z"},
        {"id":"d3","status":"pending"},
        {"status":"pending","draft":"без id"},
        {"id":"d5","status":"sent"},
        {"id":"d6","status":"pending","wave":"3"}
    ])"));
    const auto out = await(Api::nyufaDrafts(QStringLiteral("c&1=2"), kToken));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    // The & and = in the id are encoded; raw, they would cut clientId to "c" and add a parameter
    // named 1.
    EXPECT_EQ(stub.last().target, "/api/crm/lead-follow-up/late-drafts?clientId=c%261%3D2");
    // Has to stop the test on a wrong count, because the entries are then read by index.
    ASSERT_EQ(out.value->size(), 3);
    const Api::NyufaDraft &a = out.value->at(0);
    EXPECT_EQ(a.id, QStringLiteral("d2"));
    EXPECT_EQ(a.wave, 2);
    EXPECT_EQ(a.status, QStringLiteral("pending"));
    EXPECT_EQ(a.draft, QStringLiteral("B"));
    EXPECT_EQ(a.reasoning, QStringLiteral("потому что"));
    EXPECT_TRUE(a.createdAt.has_value());
    const Api::NyufaDraft &b = out.value->at(1);
    EXPECT_EQ(b.id, QStringLiteral("d3"));
    // A missing wave defaults to 1, not 0, whereas the 2.9 of the previous draft is cut to 2.
    EXPECT_EQ(b.wave, 1);
    EXPECT_EQ(b.draft, QString());
    // A missing reasoning stays distinct from an empty one, unlike the draft text, which becomes
    // an empty string.
    EXPECT_EQ(b.reasoning, std::nullopt);
    EXPECT_EQ(out.value->at(2).wave, 1) << "a numeric text gives the default wave";

    // No "items" wrapper is recognised here, one stray entry empties the list, and a bare number
    // gives no drafts instead of an error.
    for (const QByteArray &body : {QByteArray(R"({"items":[{"id":"d","status":"pending"}]})"),
                                  QByteArray(R"([{"id":"d","status":"pending"},1])"), QByteArray("5")}) {
        SCOPED_TRACE(body.toStdString());
        stub.on("GET", "/api/crm/lead-follow-up/late-drafts", StubReply::json(body));
        const auto empty = await(Api::nyufaDrafts(QStringLiteral("c1"), kToken));
        ASSERT_TRUE(empty.ok()) << empty.errorText.toStdString();
        EXPECT_TRUE(empty.value->isEmpty());
    }
}

TEST_F(CrmActions, RawLeadTaskAndComment)
{
    stub.on("POST", "/api/crm/raw-leads/5%2F0/tasks", StubReply::json("", 201));
    stub.on("POST", "/api/crm/raw-leads/5%2F0/comments", StubReply::json("", 200));
    const auto task = await(Api::addRawLeadTask(QStringLiteral("5/0"), QStringLiteral(" Позвонить "), kToken));
    ASSERT_TRUE(task.ok()) << task.errorText.toStdString();
    EXPECT_EQ(stub.last().header("content-type"), "application/json");
    // Tasks send their text as "title" while notes use "text". The surrounding spaces are passed
    // on untrimmed.
    EXPECT_EQ(object(stub.last().body), (QJsonObject{{"title", " Позвонить "}}));
    const auto note = await(Api::addRawLeadComment(QStringLiteral("5/0"), QStringLiteral("Заметка"), kToken));
    ASSERT_TRUE(note.ok()) << note.errorText.toStdString();
    EXPECT_EQ(object(stub.last().body), (QJsonObject{{"text", "Заметка"}}));

    // Raw-lead calls report the status and not the server's explanation, even when that
    // explanation is readable.
    stub.on("POST", "/api/crm/raw-leads/7/tasks", StubReply::json(R"({"message":"Заявка закрыта"})", 422));
    const auto refused = await(Api::addRawLeadTask(QStringLiteral("7"), QStringLiteral("x"), kToken));
    EXPECT_EQ(refused.errorText, QStringLiteral("Ошибка сервера (422)"));
}

TEST_F(CrmActions, AdvicePromptOutcomes)
{
    // An empty error marks a row that should succeed. Failing rows can leave out system and user,
    // which default to empty and are not compared.
    struct Case {
        int status;
        QByteArray body;
        QString error; // empty: success
        QString system = {};
        QString user = {};
    };
    // The status is decided first and must be exactly 200, so 201 fails even with "ok":true. Next
    // the root must be an object; an array or a scalar gives the message with (200). Then "ok" is
    // read, where the number 1 counts as true. If it is false or missing, the server's error text
    // is used, or a standard sentence when there is none.
    const Case cases[] = {
        {200, R"({"ok":true,"system":"S","user":"U"})", QString(), QStringLiteral("S"), QStringLiteral("U")},
        {200, R"({"ok":true})", QString(), QString(), QString()},
        {200, R"({"ok":1,"system":5})", QString(), QString(), QString()},
        {201, R"({"ok":true,"system":"S"})", QStringLiteral("Не удалось получить задание (201)")},
        {404, R"({"ok":false,"error":"нет"})", QStringLiteral("Не удалось получить задание (404)")},
        {200, R"({"ok":false})", QStringLiteral("Разбор сейчас не нужен")},
        {200, R"({})", QStringLiteral("Разбор сейчас не нужен")},
        {200, R"({"ok":false,"error":"Клиент уже разобран"})", QStringLiteral("Клиент уже разобран")},
        {200, R"({"ok":false,"error":""})", QString()},
        {200, R"([])", QStringLiteral("Не удалось получить задание (200)")},
        {200, R"("ok")", QStringLiteral("Не удалось получить задание (200)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        stub.on("GET", "/api/crm/clients/c1/ai-advice/prompt", StubReply::json(c.body, c.status));
        const auto out = await(Api::advicePrompt(QStringLiteral("c1"), kToken));
        // This row expects a failure with an empty text, which the table would otherwise read as
        // success, so it is recognised by its body.
        if (c.body == R"({"ok":false,"error":""})") {
            EXPECT_TRUE(out.failedWith<Api::ApiError>());
            EXPECT_EQ(out.errorText, QString()) << "an empty error text is used as it is";
        } else if (!c.error.isEmpty()) {
            EXPECT_TRUE(out.failedWith<Api::ApiError>());
            EXPECT_EQ(out.errorText, c.error);
        } else {
            ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
            EXPECT_EQ(out.value->system, c.system);
            EXPECT_EQ(out.value->user, c.user);
        }
    }
    // Broken JSON surfaces as the parser's error type, while a readable reply of the wrong shape
    // gives an ApiError.
    stub.on("GET", "/api/crm/clients/c1/ai-advice/prompt", StubReply::json("{oops", 200));
    EXPECT_TRUE(await(Api::advicePrompt(QStringLiteral("c1"), kToken)).failedWith<Lumera::JsonError>());
}

TEST_F(CrmActions, AdviceSubmitOutcomes)
{
    struct Case {
        int status;
        QByteArray body;
        QString error;
    };
    // Both 200 and 201 are accepted, but 202 is refused even with "ok":true. For other statuses
    // the server's error text is ignored, so 500 gives the status wording and not "упал". With an
    // accepted status, a missing "ok" gives the standard sentence unless the server supplies its
    // own. An array root is reported by status although 201 itself is fine.
    const Case cases[] = {
        {201, R"({"ok":true,"id":"a1","savedAt":"x"})", QString()},
        {200, R"({"ok":true})", QString()},
        {202, R"({"ok":true})", QStringLiteral("Сервер не принял разбор (202)")},
        {500, R"({"ok":false,"error":"упал"})", QStringLiteral("Сервер не принял разбор (500)")},
        {200, R"({"id":"a1"})", QStringLiteral("Разбор не прошёл проверку")},
        {200, R"({"ok":false,"error":"Слишком коротко"})", QStringLiteral("Слишком коротко")},
        {201, R"([{"ok":true}])", QStringLiteral("Сервер не принял разбор (201)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        stub.on("POST", "/api/crm/clients/c1/ai-advice/local", StubReply::json(c.body, c.status));
        const auto out = await(Api::adviceLocalSubmit(QStringLiteral("c1"), QStringLiteral("Ответ"), QStringLiteral("sonnet"), kToken));
        if (!c.error.isEmpty()) {
            EXPECT_TRUE(out.failedWith<Api::ApiError>());
            EXPECT_EQ(out.errorText, c.error);
        } else {
            ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
            // Members such as "id" and "savedAt" have to reach the caller untouched.
            EXPECT_EQ(*out.value, object(c.body)) << "the whole object comes back";
        }
        // Checked for failing rows too, since the request has already gone out by the time the
        // reply is judged.
        EXPECT_EQ(object(stub.last().body), (QJsonObject{{"answer", "Ответ"}, {"model", "sonnet"}}));
        EXPECT_EQ(stub.last().header("content-type"), "application/json");
    }
}
