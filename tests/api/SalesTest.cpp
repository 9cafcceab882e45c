// The payments, unpaid and bonus feeds against the scripted stub.
#include "DemoSignIn.h"
#include "Await.h"
#include "DemoProcess.h"
#include "FixedNow.h"
#include "StubApiTest.h"
#include "StubServer.h"
#include "api/Auth.h"
#include "base/Clock.h"
#include "api/Members.h"
#include "api/Sales.h"
#include "records/RecordPool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace TestSupport;
using Models::AdminPayment;
using Models::AdminUnpaidItem;

namespace {

using namespace TestSupport::FixedNow;

// Parses a literal written in a test into the object a mapper takes. A typing mistake is reported
// with the text itself, but the check doesn't end the test: `object()` of a document that is no
// object is an empty object, and the caller goes on with that.
QJsonObject obj(const char *json)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json));
    EXPECT_TRUE(doc.isObject()) << json;
    return doc.object();
}

// Wraps the elements in the `items` envelope that both list feeds read. An empty array gives
// `{"items":[]}`, a valid page without elements.
QByteArray itemsBody(const QJsonArray &items)
{
    return QJsonDocument(QJsonObject{{"items", items}}).toJson(QJsonDocument::Compact);
}

// Builds one page of `count` elements, the dropped ones included. The first `dropped` have a
// numeric id and no dealId, so the mapping refuses them. Numbering runs on across them:
// `paidItems(200, 3)` holds 197 usable payments and the first of those is `d-3`. `offset` shifts
// the numbers so that pages don't repeat ids.
QJsonArray paidItems(int count, int dropped = 0, int offset = 0)
{
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        if (i < dropped)
            items.append(QJsonObject{{"id", i}, {"cashAmount", 100}}); // no text id or dealId
        else
            items.append(QJsonObject{{"id", QStringLiteral("d-%1").arg(offset + i)}, {"cashAmount", 100}});
    }
    return items;
}

// Accepts the 36-character form with upper-case hex digits and no braces; a lower-case or braced
// UUID fails. The pattern is static, so it is compiled once for all calls.
bool isUpperUuid(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return re.match(s).hasMatch();
}

// Tests in this fixture run with `fixedNow` handed to the base, which is why a time the mapping
// has to fill in can be compared with `kNow` exactly. The plain `TEST` cases further down do
// without it and so make no claim about the current time.
class Sales : public StubApiTest {
protected:
    Sales() : StubApiTest(QStringLiteral("test-school"), &fixedNow) {}
};

} // namespace

// Whether to ask for another page depends on how many elements the server sent, not on how many
// survived the mapping. Page 1 has 200 elements, of which 197 are kept; a loop that looked at the
// 197 would take the page for a short one and lose all that follows.
TEST_F(Sales, PaymentsAskForTheNextPageWhenAFullPageHadDroppedElements)
{
    stub.on("GET", "/api/admin/sales/deals", [](const Httpd::Request &r) {
        // Page 1 is full and each other page is empty, so the second request is the one that ends
        // the paging.
        if (r.queryValue("page") == QLatin1String("1"))
            return StubReply::json(itemsBody(paidItems(200, 3)));
        return StubReply::json(itemsBody(QJsonArray()));
    });
    const auto out = await(Api::payments(QStringLiteral("tk"), QStringLiteral("2026-03-01"), QStringLiteral("2026-03-14")));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    // 200 elements less the 3 without a usable id.
    EXPECT_EQ(out.value->size(), 197);
    EXPECT_EQ(out.value->first().id, QStringLiteral("d-3"));
    ASSERT_EQ(stub.requests().size(), 2);
    // The target is compared as a whole, so the order of the query parameters counts as well as
    // their values. The same filter has to go out with each page, or page 2 would belong to
    // another list.
    EXPECT_EQ(stub.requests()[0].target,
              "/api/admin/sales/deals?page=1&pageSize=200&orderBy=paidAt&orderDirection=desc"
              "&dateFrom=2026-03-01&dateTo=2026-03-14");
    EXPECT_EQ(stub.requests()[1].target,
              "/api/admin/sales/deals?page=2&pageSize=200&orderBy=paidAt&orderDirection=desc"
              "&dateFrom=2026-03-01&dateTo=2026-03-14");
    EXPECT_EQ(stub.requests()[0].header("authorization"), "Bearer tk");
}

// The stub has a full page for whatever number it is asked, so nothing in the answers ends the
// loop. The cap does: 20 pages of 200 make 4000 payments, and the call still succeeds with what it
// has.
TEST_F(Sales, PaymentsStopAfterTwentyFullPages)
{
    stub.on("GET", "/api/admin/sales/deals", [](const Httpd::Request &r) {
        const int page = r.queryValue("page").toInt();
        // Gives each page its own run of ids: page 1 holds `d-0` to `d-199`, page 20 starts at (20
        // - 1) * 200 and holds `d-3800` to `d-3999`. A page fetched twice or joined out of order
        // would show in the ids checked at the end.
        return StubReply::json(itemsBody(paidItems(200, 0, (page - 1) * 200)));
    });
    const auto out = await(Api::payments(QStringLiteral("tk"), std::nullopt, std::nullopt));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    EXPECT_EQ(out.value->size(), 4000);
    ASSERT_EQ(stub.requests().size(), 20) << "page 21 is never asked for";
    // Without a period the two date parameters are left out altogether, rather than sent empty.
    EXPECT_EQ(stub.requests().back().target, "/api/admin/sales/deals?page=20&pageSize=200&orderBy=paidAt&orderDirection=desc");
    // Pages in order, the server's order within each page.
    EXPECT_EQ(out.value->at(0).id, QStringLiteral("d-0"));
    EXPECT_EQ(out.value->at(3999).id, QStringLiteral("d-3999"));
}

// Each of these bodies ends the paging after one request and counts as success. A page of the
// wrong shape is read as an empty one, not as an error; text that isn't JSON at all is a different
// case and fails the load.
TEST_F(Sales, PaymentsPagingEndsOnShortOrMalformedPages)
{
    struct Case { const char *name; QByteArray page1; qsizetype want; };
    // 199 good elements and a string make 200, the size of a full page. The expected result is
    // still 0 payments and a single request: one element of the wrong type voids the whole array,
    // where an object without an id costs just itself.
    QJsonArray withString = paidItems(199);
    withString.append(QStringLiteral("not an object"));
    const Case cases[] = {
        {"one element that is not an object empties the page", itemsBody(withString), 0},
        {"a short page", itemsBody(paidItems(5)), 5},
        {"no items member", R"({"total":5})", 0},
        {"a body that is not an object", "[1,2,3]", 0},
        {"a scalar body", "17", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The request count below is meant per case, so what the previous case left in the stub
        // has to go first.
        stub.clear();
        stub.on("GET", "/api/admin/sales/deals", StubReply::json(c.page1));
        // `QString()` here is a value, an empty day, while `std::nullopt` is no day. The first
        // gives a bare `dateFrom=` at the end of the target, the second gives no `dateTo` at all.
        const auto out = await(Api::payments(QStringLiteral("tk"), QString(), std::nullopt));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        EXPECT_EQ(out.value->size(), c.want);
        ASSERT_EQ(stub.requests().size(), 1);
        EXPECT_TRUE(stub.requests()[0].target.endsWith("&orderDirection=desc&dateFrom=")) << "an empty day is still sent";
    }
}

// A load is all or nothing. The 200 payments of page 1 arrive intact, but the failure of page 2
// makes the whole result a failure, so a caller can't mistake a partial list for a full one.
TEST_F(Sales, PaymentsFailWholeOnAnyPage)
{
    stub.on("GET", "/api/admin/sales/deals", [](const Httpd::Request &r) {
        if (r.queryValue("page") == QLatin1String("1"))
            return StubReply::json(itemsBody(paidItems(200)));
        // The body isn't JSON either, yet the status decides: the result is an `ApiError` with the
        // code in its text, not a parsing error.
        return StubReply::json("<html>oops</html>", 502);
    });
    const auto failed = await(Api::payments(QStringLiteral("tk"), std::nullopt, std::nullopt));
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(failed.failedWith<Api::ApiError>());
    EXPECT_EQ(failed.errorText, QStringLiteral("Ошибка сервера (502)"));

    // Takes the place of the paged handler above, so the next load meets the broken body on its
    // first page.
    stub.on("GET", "/api/admin/sales/deals", StubReply::json("{not json"));
    const auto broken = await(Api::payments(QStringLiteral("tk"), std::nullopt, std::nullopt));
    EXPECT_TRUE(broken.failedWith<Lumera::JsonError>());
    // The two kinds of failure must stay distinguishable: a refused request and an unreadable
    // answer are not reported as the same type.
    EXPECT_FALSE(broken.failedWith<Api::ApiError>());
}

// Two payments of one client carry the same chat; a third client's differs.
constexpr const char *kPooledPage = R"({"items":[
  {"id":"d-1","cashAmount":100,"clientId":"cl-1","clientName":"Анна","clientEmail":"anna@example.org",
   "items":[{"title":"Сон малыша"}],
   "chat":{"total":2,"messages":[{"id":"m-1","text":"Оплатила","at":"2026-03-01T10:00:00Z","channel":"wa"},
                                 {"id":"m-2","text":"Спасибо!","at":"2026-03-01T10:05:00Z","out":true,"author":"Отдел продаж"}]}},
  {"id":"d-2","cashAmount":200,"clientId":"cl-1","clientName":"Анна","clientEmail":"anna@example.org",
   "chat":{"total":2,"messages":[{"id":"m-1","text":"Оплатила","at":"2026-03-01T10:00:00Z","channel":"wa"},
                                 {"id":"m-2","text":"Спасибо!","at":"2026-03-01T10:05:00Z","out":true,"author":"Отдел продаж"}]}},
  {"id":"d-3","cashAmount":300,"clientId":"cl-2","clientName":"Вера",
   "chat":{"total":1,"messages":[{"id":"m-9","text":"Оплатила","at":"2026-03-02T11:00:00Z","channel":"tg"}]}}
]})";

// Sharing is tested by address. Qt's strings and lists share their buffer between copies, so equal
// `constData()` pointers mean one buffer in memory, while `==` would also hold for two separate
// copies. Both are needed here: equal values show that nothing changed, equal pointers that
// nothing is held twice.
TEST_F(Sales, PaymentsThroughAPoolShareTextsAndChatsAcrossLoadsWithoutChangingThem)
{
    stub.on("GET", "/api/admin/sales/deals", StubReply::json(kPooledPage));
    // Loaded without a pool, this list is the yardstick for the values. It stays alive to the end
    // of the test, yet the pool's counts can still fall to 0, as its texts were not taken from
    // there.
    const auto plain = await(Api::payments(QStringLiteral("tk"), std::nullopt, std::nullopt));
    ASSERT_TRUE(plain.ok()) << plain.errorText.toStdString();

    auto pool = std::make_shared<Records::RecordPool>();
    // These results aren't const because they are emptied one by one at the end, to see what the
    // pool lets go.
    auto week = await(Api::payments(QStringLiteral("tk"), QStringLiteral("2026-02-24"), std::nullopt, {}, pool));
    auto month = await(Api::payments(QStringLiteral("tk"), QStringLiteral("2026-02-01"), std::nullopt, {}, pool));
    ASSERT_TRUE(week.ok() && month.ok());
    // Const references matter here: `operator[]` on a non-const `QList` may detach and copy a
    // shared buffer, which would spoil the pointers compared below. They refer into `week` and
    // `month`, so `a` must not be used after `week.value.reset()`, nor `b` after the reset of
    // `month`.
    const QList<AdminPayment> &a = *week.value;
    const QList<AdminPayment> &b = *month.value;
    EXPECT_EQ(a, *plain.value) << "the pool changes no value";
    EXPECT_EQ(b, *plain.value);

    // One client's chat is held once, for both payments and both lists.
    ASSERT_EQ(a.size(), 3);
    // The page spells this chat out twice, once under `d-1` and once under `d-2`, so each was
    // parsed on its own. One address for both can come only from the pool.
    EXPECT_EQ(a[0].chat->messages.constData(), a[1].chat->messages.constData());
    EXPECT_EQ(a[0].chat->messages.constData(), b[1].chat->messages.constData());
    // The counter-check: the chat of `cl-2` has other messages and must keep a list of its own.
    EXPECT_NE(a[0].chat->messages.constData(), a[2].chat->messages.constData());
    // A text met again is the one held: within a list, across lists and across chats.
    EXPECT_EQ(a[0].clientName.constData(), a[1].clientName.constData());
    EXPECT_EQ(a[0].id.constData(), b[0].id.constData());
    EXPECT_EQ(a[0].clientEmail->constData(), b[1].clientEmail->constData());
    // The messages `m-1` and `m-9` belong to different clients and differ in id, time and channel,
    // but have the same text. Texts are shared one by one, even where the chats around them are
    // not.
    EXPECT_EQ(a[0].chat->messages[0].text.constData(), a[2].chat->messages[0].text.constData());
    EXPECT_EQ(a[0].courseTitle->constData(), b[0].courseTitle->constData());

    // An unpaid item with the same chat takes it too.
    stub.on("GET", "/api/admin/unpaid", StubReply::json(R"({"items":[{"id":"u-1","source":"site","clientName":"Анна",
        "chat":{"total":2,"messages":[{"id":"m-1","text":"Оплатила","at":"2026-03-01T10:00:00Z","channel":"wa"},
                 {"id":"m-2","text":"Спасибо!","at":"2026-03-01T10:05:00Z","out":true,"author":"Отдел продаж"}]}}]})"));
    // The same pool serves another feed with another record type. The name and the chat were first
    // met in the payments.
    auto unpaid = await(Api::unpaid(QStringLiteral("tk"), pool));
    ASSERT_TRUE(unpaid.ok()) << unpaid.errorText.toStdString();
    ASSERT_EQ(unpaid.value->size(), 1);
    EXPECT_EQ(unpaid.value->first().chat->messages.constData(), a[0].chat->messages.constData());
    EXPECT_EQ(unpaid.value->first().clientName.constData(), a[0].clientName.constData());

    // What no record holds any more is let go.
    EXPECT_GT(pool->textCount(), 0);
    // Three payments in each of two lists and one unpaid item refer to just two different chats:
    // that of `cl-1` and that of `cl-2`.
    EXPECT_EQ(pool->chatCount(), 2);
    // The order of release carries the proof. After the week's list goes, the month's still uses
    // both chats, so `prune()` must keep them. Once the month's list and the unpaid item are gone
    // too, the next `prune()` has to bring both counts to 0.
    week.value.reset();
    pool->prune();
    EXPECT_EQ(pool->chatCount(), 2) << "the month's list and the unpaid item still hold them";
    month.value.reset();
    unpaid.value.reset();
    pool->prune();
    EXPECT_EQ(pool->textCount(), 0);
    EXPECT_EQ(pool->chatCount(), 0);
}

// Three inputs: one with nearly every member set, one with just enough to be accepted, and one
// that must be refused because it has no usable id.
TEST_F(Sales, PaymentMapping)
{
    // Several members test a rule: `id` wins over `dealId`, the amount and `ltv` are numbers
    // written as text, the element without a title is skipped when the titles are joined, and
    // `paymentCount` is a fraction that gets cut from 2.9 to 2.
    const auto full = Api::Sales::payment(obj(R"({
        "id": "d-1", "dealId": "ignored", "cashAmount": "1500.00", "paidAt": "2026-03-10T08:00:00.250Z",
        "dealCreatedAt": "2026-03-01T00:00:00Z", "methods": ["card", "lava"], "clientId": "c-7",
        "clientName": "Анна Петрова", "clientPhone": "+79990001122", "clientEmail": "anna@example.ru",
        "items": [{"title": "A"}, {"price": 5}, {"title": "B"}], "isNewClient": true, "ltv": "25000",
        "tgBook": "", "price": 14900, "bonusAmount": 300, "depositAmount": 0, "paymentCount": 2.9,
        "avatarUrl": "/a.png", "chat": {"messages": [{"text": "hi", "id": "m1"}]}
    })"));
    ASSERT_TRUE(full);
    // The expected record is compared as a whole, so a field not set here is expected to have its
    // default value.
    AdminPayment want;
    want.id = QStringLiteral("d-1");
    want.amount = 1500;
    // The input names no currency and no status: these come out as `RUB` and `paid`.
    // `originalAmount` repeats `cashAmount`.
    want.currency = QStringLiteral("RUB");
    want.originalAmount = 1500;
    // `paidAt` takes precedence over `dealCreatedAt`, and its milliseconds are kept.
    want.createdAt = utc("2026-03-10T08:00:00.250Z");
    want.status = QStringLiteral("paid");
    // The methods are `card` and then `lava`; a known provider wins over an earlier element that
    // isn't one.
    want.provider = QStringLiteral("lava");
    want.clientId = QStringLiteral("c-7");
    want.clientName = QStringLiteral("Анна Петрова");
    want.clientPhone = QStringLiteral("+79990001122");
    want.clientEmail = QStringLiteral("anna@example.ru");
    want.courseTitle = QStringLiteral("A + B");
    want.isNewClient = true;
    want.ltv = 25000;
    // What counts is that the optional holds a value. Qt's `==` treats a null and an empty
    // `QString` as equal, so the comparison tells a present text from an absent one, not the two
    // empty forms.
    want.tgBook = QString(QLatin1String(""));
    want.price = 14900;
    want.bonusAmount = 300;
    want.depositAmount = 0;
    want.paymentCount = 2;
    want.avatarUrl = QStringLiteral("/a.png");
    Models::AdminChatPreview chat;
    // The chat gives no total, so the number of messages kept stands in for it.
    chat.total = 1;
    // The values are positional and depend on the order of the struct's fields. The input has just
    // `id` and `text`; the rest are defaults: not outgoing, an empty channel, the type `text` and
    // the fixed time.
    chat.messages.append({QStringLiteral("m1"), false, QString(), QStringLiteral("text"), QStringLiteral("hi"), kNow,
                          std::nullopt, std::nullopt, std::nullopt});
    want.chat = chat;
    EXPECT_EQ(*full, want);
    EXPECT_TRUE(full->tgBook && full->tgBook->isEmpty()) << "an empty tgBook stays an empty text";

    const auto bare = Api::Sales::payment(obj(R"({"id": 5, "dealId": "d-2"})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->id, QStringLiteral("d-2")) << "a numeric id gives way to the dealId";
    EXPECT_EQ(bare->amount, 0);
    EXPECT_EQ(bare->createdAt, kNow) << "no paidAt and no dealCreatedAt: the time of mapping";
    EXPECT_EQ(bare->clientName, QStringLiteral("Без имени"));
    EXPECT_FALSE(bare->courseTitle);
    EXPECT_FALSE(bare->provider);
    EXPECT_FALSE(bare->clientId);
    EXPECT_FALSE(bare->tgBook);
    EXPECT_FALSE(bare->chat);
    EXPECT_EQ(bare->paymentCount, 0);
    EXPECT_EQ(bare->status, QStringLiteral("paid"));
    EXPECT_EQ(bare->currency, QStringLiteral("RUB"));

    // An amount doesn't save a payment that can't be identified: the mapper returns no value, and
    // the list leaves the element out.
    EXPECT_FALSE(Api::Sales::payment(obj(R"({"id": 5, "dealId": 6, "cashAmount": 10})"))) << "neither id is a text";
}

// The name is the first non-empty text among `clientName`, `clientEmail` and `clientPhone`, then a
// fixed placeholder. An empty text and a number both count as missing.
TEST_F(Sales, PaymentFieldFallbacks)
{
    struct Case { const char *json; QString name; QDateTime created; int64_t count; std::optional<QString> title; };
    // The date with a space instead of `T` isn't accepted, so `dealCreatedAt` steps in: midnight
    // at +03:00 is 21:00 UTC of the day before. In the same row, 1e30 doesn't fit a 64-bit integer
    // and gives 0, whereas the text `"3"` above it reads as 3. A string among the items voids the
    // whole title; a title that is a number just drops out.
    const Case cases[] = {
        {R"({"id":"x","clientName":"","clientEmail":"e@x.ru","clientPhone":"+7"})", QStringLiteral("e@x.ru"), kNow, 0, std::nullopt},
        {R"({"id":"x","clientName":"","clientEmail":"","clientPhone":"+7"})", QStringLiteral("+7"), kNow, 0, std::nullopt},
        {R"({"id":"x","clientName":5,"clientEmail":"","clientPhone":""})", QStringLiteral("Без имени"), kNow, 0, std::nullopt},
        {R"({"id":"x","dealCreatedAt":"2026-01-02T03:04:05Z","paymentCount":"3"})", QStringLiteral("Без имени"),
         utc("2026-01-02T03:04:05Z"), 3, std::nullopt},
        {R"({"id":"x","paidAt":"2026-01-02 03:04:05","dealCreatedAt":"2026-01-03T00:00:00+03:00","paymentCount":1e30})",
         QStringLiteral("Без имени"), utc("2026-01-02T21:00:00Z"), 0, std::nullopt},
        {R"({"id":"x","items":[{"title":"A"},"B"]})", QStringLiteral("Без имени"), kNow, 0, std::nullopt},
        {R"({"id":"x","items":[{"title":7},{"title":"B"}]})", QStringLiteral("Без имени"), kNow, 0, QStringLiteral("B")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const auto p = Api::Sales::payment(obj(c.json));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->clientName, c.name);
        EXPECT_EQ(p->createdAt, c.created);
        EXPECT_EQ(p->paymentCount, c.count);
        EXPECT_EQ(p->courseTitle, c.title);
    }
}

// `keys` turns a name into a position, and `Members` returns the value found for that position.
// The table must therefore work in any order, whatever order the object keeps its own members in.
TEST(ReadMembers, FindsEveryKeyWhateverTheOrder)
{
    // The table out of the object's order, keys the table lacks, a null and a missing member.
    constexpr Api::Read::MemberKeys<5> keys{{"zeta", "alpha", "id", "missing", "nothing"}};
    // `Id` is there to catch a lookup that ignores case: it would yield `upper` instead of `x`.
    // `beta` and `omega` have no place in the table and must not shift their neighbours.
    const QJsonObject o = obj(R"({"alpha":1,"beta":2,"id":"x","nothing":null,"omega":[],"zeta":"z","Id":"upper"})");
    const Api::Read::Members m(o, keys);
    EXPECT_EQ(m[keys["zeta"]], QJsonValue("z"));
    EXPECT_EQ(m[keys["alpha"]], QJsonValue(1));
    EXPECT_EQ(m[keys["id"]], QJsonValue("x")) << "keys match case-sensitively";
    // An absent member reads as undefined and a null one as null; the reader keeps the two apart
    // for the mappers.
    EXPECT_TRUE(m[keys["missing"]].isUndefined());
    EXPECT_TRUE(m[keys["nothing"]].isNull());
    const QJsonObject none;
    // With no members to go through, each position must still give undefined.
    const Api::Read::Members empty(none, keys);
    EXPECT_TRUE(empty[keys["id"]].isUndefined());
}

// Checks how one provider is picked from the payment methods, the cash and the deposit. Cash and
// deposit matter when no known provider is found.
TEST(SalesProvider, RuleTable)
{
    struct Case { QStringList methods; double cash; double deposit; std::optional<QString> want; };
    const auto s = [](const char *t) { return std::optional<QString>(QString::fromLatin1(t)); };
    // Known names don't go by list order: `prodamus` with `lava_pay` gives `lava`, and `lava_pay`
    // with `tbank` gives `tbank`. An unknown method such as `wallet` stands for itself if there
    // was cash, and becomes `deposit` if there was none, even with a deposit of 0. An empty list
    // needs a deposit above 0 for that; otherwise there is no provider.
    const Case cases[] = {
        {{"card", "lava"}, 100, 0, s("lava")},
        {{"lava_pay", "tbank"}, 100, 0, s("tbank")},
        {{"prodamus_pay"}, 100, 0, s("prodamus")},
        {{"prodamus", "lava_pay"}, 0, 50, s("lava")},
        {{"bonus"}, 0, 0, s("bonus")},
        {{"bonus"}, 100, 0, s("bonus")},            // by the first element
        {{}, 0, 50, s("deposit")},
        {{}, 100, 0, std::nullopt},
        {{}, 0, 0, std::nullopt},
        {{"wallet"}, 0, 0, s("deposit")},
        {{"wallet"}, 100, 0, s("wallet")},
        {{"bonus", "wallet"}, 0, 10, s("bonus")},
        {{"cloudpayments", "wallet"}, 0, 0, s("deposit")},
        {{"cloudpayments"}, 0, 0, s("cloudpayments")},
        {{"TBANK"}, 100, 0, s("TBANK")},             // case-sensitive
        {{"tbank "}, 100, 0, s("tbank ")},           // whole texts only
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.methods.join(',').toStdString() + " cash " + std::to_string(c.cash));
        EXPECT_EQ(Api::Sales::provider(c.methods, c.cash, c.deposit), c.want);
    }
    // A "methods" that is not a list of texts counts as empty.
    const auto p = Api::Sales::payment(obj(R"({"id":"x","methods":["tbank",5],"cashAmount":0,"depositAmount":"50"})"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->provider, s("deposit"));
}

// Fills each member with a value of its own, so that two fields swapped in the mapping would show.
// Where the input has similar members, the comments below say which one counts.
TEST_F(Sales, UnpaidMapsEveryField)
{
    stub.on("GET", "/api/admin/unpaid", StubReply::json(R"({"items":[{
        "id": "42", "source": "lead", "number": "", "clientName": "Мария", "clientId": "c-1",
        "phone": "+79991234567", "email": "m@x.ru", "amount": "990", "currency": "USD", "product": "Курс",
        "ltv": 5000, "status": "open", "createdAt": "2026-03-01T10:00:00Z", "reason": "card_declined",
        "reasonMessage": "Карта отклонена", "provider": "tbank", "channel": "wa",
        "recovery": {"instance": "Отдел продаж", "sentAt": "2026-03-01T11:00:00Z", "status": "delivered",
                     "failureReason": "none", "threadId": "ext:wa:1"},
        "recoveryThreadId": "ext:wa:2",
        "ip": "95.1.2.3", "geoCity": "Казань", "geoCountry": "RU", "deviceOs": "iOS", "deviceType": "mobile",
        "checkin": {"enteredApp": true, "bonusPoints": 300.7, "accessGranted": 1, "emailSent": true,
                    "loginAt": "2026-03-01T12:00:00.5Z", "loginMethod": "magic_link", "deviceType": "tablet",
                    "deviceName": "iPad"},
        "tarvel": {"instance": "Бот", "sentAt": "2026-03-01T13:00:00Z", "deliveryStatus": "read",
                   "failureReason": "blocked", "status": "ignored"},
        "avatarUrl": "/av.png", "chat": {"total": 9, "messages": []},
        "paid": {"dealNumber": "D-1", "amount": 990, "currency": "EUR", "at": "2026-03-02T00:00:00Z"},
        "intentNumber": "PI-1"
    }]})"));
    const auto out = await(Api::unpaid(QStringLiteral("tk")));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    EXPECT_EQ(stub.last().target, "/api/admin/unpaid?since=90d&source=all&limit=500&showFullJourney=true");
    ASSERT_EQ(out.value->size(), 1);

    AdminUnpaidItem w;
    // The id is made of source and id, so records of different sources with the same number don't
    // collide.
    w.id = QStringLiteral("lead:42");
    w.source = QStringLiteral("lead");
    w.number = QString(QLatin1String(""));
    w.clientName = QStringLiteral("Мария");
    w.clientId = QStringLiteral("c-1");
    w.phone = QStringLiteral("+79991234567");
    w.email = QStringLiteral("m@x.ru");
    w.amount = 990;
    w.currency = QStringLiteral("USD");
    w.product = QStringLiteral("Курс");
    w.ltv = 5000;
    // The input has no `isReturning`; it follows from `ltv` being above 0.
    w.isReturning = true;
    w.status = QStringLiteral("open");
    w.createdAt = utc("2026-03-01T10:00:00Z");
    w.reason = QStringLiteral("card_declined");
    w.reasonMessage = QStringLiteral("Карта отклонена");
    w.provider = QStringLiteral("tbank");
    w.channel = QStringLiteral("wa");
    w.recoveryInstance = QStringLiteral("Отдел продаж");
    w.recoverySentAt = utc("2026-03-01T11:00:00Z");
    w.recoveryStatus = QStringLiteral("delivered");
    w.recoveryFailureReason = QStringLiteral("none");
    // The input offers a thread id twice, inside `recovery` and beside it, and neither may get
    // through.
    w.recoveryThreadId = std::nullopt; // never filled by this feed
    w.ip = QStringLiteral("95.1.2.3");
    w.geoCity = QStringLiteral("Казань");
    w.geoCountry = QStringLiteral("RU");
    w.deviceOs = QStringLiteral("iOS");
    w.deviceType = QStringLiteral("mobile");
    w.checkinEnteredApp = true;
    // The fraction is cut off, not rounded: 300.7 gives 300.
    w.checkinBonusPoints = 300;
    // The input has the number 1 here, not `true`.
    w.checkinAccessGranted = true;
    w.checkinEmailSent = true;
    // The fraction `.5` is half a second, thus 500 milliseconds.
    w.checkinLoginAt = utc("2026-03-01T12:00:00.500Z");
    w.checkinLoginMethod = QStringLiteral("magic_link");
    // The check-in has a device type of its own; the item's `mobile` must not end up here.
    w.checkinDeviceType = QStringLiteral("tablet");
    w.checkinDeviceName = QStringLiteral("iPad");
    w.tarvelInstance = QStringLiteral("Бот");
    w.tarvelSentAt = utc("2026-03-01T13:00:00Z");
    // Read from `deliveryStatus`. This block also has a `status`, which is passed over, while
    // `recovery` takes its state from exactly that name.
    w.tarvelStatus = QStringLiteral("read");
    w.tarvelFailureReason = QStringLiteral("blocked");
    w.avatarUrl = QStringLiteral("/av.png");
    // The given total of 9 is kept though no message came with it: the excerpt may be shorter than
    // the chat.
    w.chat = Models::AdminChatPreview{9, {}};
    w.paidDealNumber = QStringLiteral("D-1");
    w.paidAmount = 990;
    // The payment's own currency, independent of the item's `USD`.
    w.paidCurrency = QStringLiteral("EUR");
    w.paidAt = utc("2026-03-02T00:00:00Z");
    w.intentNumber = QStringLiteral("PI-1");
    EXPECT_EQ(out.value->first(), w);
}

// The three required texts are there, but the name is empty. That is enough: unlike a payment, an
// unpaid item gets no placeholder name and keeps the empty one.
TEST_F(Sales, UnpaidMinimalItemTakesTheDefaults)
{
    const auto u = Api::Sales::unpaidItem(obj(R"({"id":"7","source":"deal","clientName":""})"));
    ASSERT_TRUE(u);
    AdminUnpaidItem w;
    w.id = QStringLiteral("deal:7");
    w.source = QStringLiteral("deal");
    w.clientName = QString(QLatin1String(""));
    w.currency = QStringLiteral("RUB");
    w.status = QString(QLatin1String(""));
    w.createdAt = kNow;
    w.paidCurrency = QStringLiteral("RUB");
    EXPECT_EQ(*u, w);
    EXPECT_FALSE(u->amount) << "a missing amount is absent, not 0";
}

// `id`, `source` and `clientName` must each be a text. Of the eight elements, six have one of them
// missing, null, a number or an array, and just the first and the last remain. A bad element costs
// only itself and the load succeeds.
TEST_F(Sales, UnpaidDropsItemsWithoutTheThreeTexts)
{
    stub.on("GET", "/api/admin/unpaid", StubReply::json(R"({"items":[
        {"id":"1","source":"lead","clientName":"A"},
        {"id":2,"source":"lead","clientName":"B"},
        {"source":"lead","clientName":"C"},
        {"id":"4","source":null,"clientName":"D"},
        {"id":"5","clientName":"E"},
        {"id":"6","source":"lead"},
        {"id":"7","source":"lead","clientName":["G"]},
        {"id":"8","source":"payment_failed","clientName":"H"}
    ]})"));
    const auto out = await(Api::unpaid(QStringLiteral("tk")));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    ASSERT_EQ(out.value->size(), 2);
    EXPECT_EQ(out.value->at(0).id, QStringLiteral("lead:1"));
    EXPECT_EQ(out.value->at(1).id, QStringLiteral("payment_failed:8")) << "server order kept";
}

TEST_F(Sales, UnpaidEdgeCases)
{
    // A refused item is reported with its JSON and replaced by a default record, so the remaining
    // checks still run instead of reading an empty optional.
    const auto map = [](const char *json) {
        const auto u = Api::Sales::unpaidItem(obj(json));
        EXPECT_TRUE(u) << json;
        return u.value_or(AdminUnpaidItem());
    };
    // isReturning: explicit wins, else ltv > 0.
    EXPECT_FALSE(map(R"({"id":"1","source":"lead","clientName":"A","ltv":0})").isReturning);
    EXPECT_FALSE(map(R"({"id":"1","source":"lead","clientName":"A"})").isReturning);
    EXPECT_TRUE(map(R"({"id":"1","source":"lead","clientName":"A","ltv":5000})").isReturning);
    // `ltv` also counts when it is a number written as text.
    EXPECT_TRUE(map(R"({"id":"1","source":"lead","clientName":"A","ltv":"5000"})").isReturning);
    EXPECT_FALSE(map(R"({"id":"1","source":"lead","clientName":"A","ltv":5000,"isReturning":false})").isReturning);
    EXPECT_TRUE(map(R"({"id":"1","source":"lead","clientName":"A","isReturning":true})").isReturning);
    // paid: a numeric text is not an amount; no object gives RUB and nothing else.
    const auto textAmount = map(R"({"id":"1","source":"paid","clientName":"A","paid":{"amount":"990","dealNumber":""}})");
    // Stricter than the item's own `amount`, for which the text `"990"` is read as 990 at the end
    // of this test.
    EXPECT_FALSE(textAmount.paidAmount);
    EXPECT_FALSE(textAmount.paidDealNumber) << "an empty deal number is absent";
    EXPECT_EQ(textAmount.paidCurrency, QStringLiteral("RUB"));
    const auto noPaid = map(R"({"id":"1","source":"lead","clientName":"A","paid":[1]})");
    EXPECT_EQ(noPaid.paidCurrency, QStringLiteral("RUB"));
    EXPECT_FALSE(noPaid.paidAmount);
    EXPECT_FALSE(noPaid.paidAt);
    // checkin: a text bonus gives 0; a checkin that is not an object leaves all eight at their defaults.
    EXPECT_EQ(map(R"({"id":"1","source":"lead","clientName":"A","checkin":{"bonusPoints":"300"}})").checkinBonusPoints, 0);
    // `recovery` is a number here and is treated the same way: its fields stay absent and the item
    // itself is kept.
    const auto noCheckin = map(R"({"id":"1","source":"lead","clientName":"A","checkin":"yes","recovery":5})");
    EXPECT_FALSE(noCheckin.checkinEnteredApp);
    EXPECT_EQ(noCheckin.checkinBonusPoints, 0);
    EXPECT_FALSE(noCheckin.checkinAccessGranted);
    EXPECT_FALSE(noCheckin.checkinEmailSent);
    EXPECT_FALSE(noCheckin.checkinLoginAt);
    EXPECT_FALSE(noCheckin.checkinLoginMethod);
    EXPECT_FALSE(noCheckin.checkinDeviceType);
    EXPECT_FALSE(noCheckin.checkinDeviceName);
    EXPECT_FALSE(noCheckin.recoveryInstance);
    // amount: a numeric text reads, an unreadable one is absent.
    EXPECT_EQ(map(R"({"id":"1","source":"lead","clientName":"A","amount":"990"})").amount, 990.0);
    // The text must be a number as a whole; the digits in front of the currency sign aren't picked
    // out.
    EXPECT_FALSE(map(R"({"id":"1","source":"lead","clientName":"A","amount":"990 ₽"})").amount);
}

TEST_F(Sales, ChatExcerpt)
{
    // Absent, null and array all mean no chat at all. An object gives a preview even if it has no
    // messages, as the `empty` case below shows.
    EXPECT_FALSE(Api::chatPreview(QJsonValue()));
    EXPECT_FALSE(Api::chatPreview(QJsonValue(QJsonValue::Null)));
    EXPECT_FALSE(Api::chatPreview(QJsonArray{QJsonObject()}));

    // The second message has no text and is dropped. With no total given, the count is taken after
    // that, so it is 1 and not 2.
    const auto counted = Api::chatPreview(obj(R"({"messages":[{"text":"a","out":1},{"id":"x","out":true}]})"));
    ASSERT_TRUE(counted);
    EXPECT_EQ(counted->total, 1);
    ASSERT_EQ(counted->messages.size(), 1);
    const auto &m = counted->messages.first();
    // The kept message came without an id, so it is given a generated one.
    EXPECT_TRUE(isUpperUuid(m.id)) << m.id.toStdString();
    EXPECT_TRUE(m.out);
    EXPECT_EQ(m.type, QStringLiteral("text"));
    EXPECT_EQ(m.channel, QString());
    EXPECT_EQ(m.at, kNow);

    const auto given = Api::chatPreview(obj(R"({"total":7.8,"messages":[{"text":"a"},{"text":"b"}]})"));
    ASSERT_TRUE(given);
    EXPECT_EQ(given->total, 7) << "the given total wins, also when it differs";
    EXPECT_EQ(given->messages.size(), 2);

    // A total written as text isn't accepted, unlike the amounts elsewhere. With no messages to
    // count, 0 remains.
    const auto empty = Api::chatPreview(obj(R"({"total":"5"})"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->total, 0);
    EXPECT_TRUE(empty->messages.isEmpty());

    struct Out { const char *json; bool want; };
    // A number other than 0 counts as outgoing, as does `true`; the text `"true"` does not.
    const Out outs[] = {{R"({"text":"","out":1})", true},  {R"({"text":"","out":2})", true},
                        {R"({"text":"","out":0})", false}, {R"({"text":"","out":"true"})", false},
                        {R"({"text":"","out":false})", false}};
    for (const auto &o : outs) {
        SCOPED_TRACE(o.json);
        const auto p = Api::chatPreview(QJsonObject{{"messages", QJsonArray{obj(o.json)}}});
        ASSERT_TRUE(p);
        ASSERT_EQ(p->messages.size(), 1) << "an empty text is a text";
        EXPECT_EQ(p->messages.first().out, o.want);
    }
    // Two reads of a message without id give different ids.
    const QJsonObject noId = obj(R"({"messages":[{"text":"a"}]})");
    // The id is made anew on each read, so it can't be used to recognise a message across two
    // loads.
    EXPECT_NE(Api::chatPreview(noId)->messages.first().id, Api::chatPreview(noId)->messages.first().id);
    // An id that is an empty text is kept as it is.
    EXPECT_EQ(Api::chatPreview(obj(R"({"messages":[{"text":"a","id":""}]})"))->messages.first().id, QString());
}

// Each row checks both directions: the query built from the two optional days, and the four
// figures read from the body. `Case` keeps the exact target, so a day that isn't given must leave
// no trace in it.
TEST_F(Sales, BonusStats)
{
    struct Case {
        std::optional<QString> from, to;
        QByteArray body;
        QByteArray target;
        Api::BonusStats want;
    };
    // Amounts and counts may be numbers or numeric texts. Counts are cut towards zero, so -2.7
    // gives -2, and 1e300 doesn't fit an integer and gives 0. A body that is an array gives four
    // zeros rather than an error. The `&` in the last row must go out as `%26`, or the server
    // would see a second parameter.
    const Case cases[] = {
        {std::nullopt, std::nullopt, R"({"accrued":1200.5,"spent":"300","accruedCount":12.0,"spentCount":"4"})",
         "/api/admin/sales/bonus-stats", {1200.5, 300, 12, 4}},
        {std::nullopt, QStringLiteral("2026-03-14"), "{}", "/api/admin/sales/bonus-stats?dateTo=2026-03-14", {0, 0, 0, 0}},
        {QStringLiteral("2026-03-01"), QStringLiteral("2026-03-14"), R"({"accruedCount":1e300,"spentCount":-2.7})",
         "/api/admin/sales/bonus-stats?dateFrom=2026-03-01&dateTo=2026-03-14", {0, 0, 0, -2}},
        {QStringLiteral("a&b"), std::nullopt, "[1]", "/api/admin/sales/bonus-stats?dateFrom=a%26b", {0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        stub.on("GET", "/api/admin/sales/bonus-stats", StubReply::json(c.body));
        const auto out = await(Api::bonusStats(QStringLiteral("tk"), c.from, c.to));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        EXPECT_EQ(stub.last().target, c.target);
        EXPECT_EQ(*out.value, c.want);
    }
    // The body would be a valid answer; the status alone makes the call fail.
    stub.on("GET", "/api/admin/sales/bonus-stats", StubReply::json("{}", 401));
    EXPECT_EQ(await(Api::bonusStats(QStringLiteral("tk"), std::nullopt, std::nullopt)).errorText,
              QStringLiteral("Ошибка сервера (401)"));
}

// Uses the demo process instead of the stub. The figures are checked by their relations, not by
// exact values.
TEST(SalesDemo, FeedsOfAPeriodAndBonusFigures)
{
    DemoProcess demo;
    QString token;
    // A fatal check inside a helper leaves just the helper. Without this wrapper the test would go
    // on with an empty token.
    ASSERT_NO_FATAL_FAILURE(startSignedIn(demo, token));

    // The whole feed runs to the 20-page cap of 4,000 payments.
    const auto all = await(Api::payments(token, std::nullopt, std::nullopt));
    ASSERT_TRUE(all.ok()) << all.errorText.toStdString();
    EXPECT_EQ(all.value->size(), 4000);
    for (const auto &p : *all.value)
        ASSERT_TRUE(p.provider.has_value()) << p.id.toStdString();

    // The client passes the day on as it is; the refusal of a day that isn't year-first comes from
    // the server as a 400.
    const auto bad = await(Api::bonusStats(token, QStringLiteral("14.03.2026"), std::nullopt));
    EXPECT_EQ(bad.errorText, QStringLiteral("Ошибка сервера (400)"));
    const auto year = await(Api::bonusStats(token, std::nullopt, std::nullopt));
    ASSERT_TRUE(year.ok()) << year.errorText.toStdString();
    EXPECT_GT(year.value->accrued, 0);
    EXPECT_GT(year.value->spent, 0);
    EXPECT_GT(year.value->accruedCount, year.value->spentCount);

    // A second sign-in, to get a token that is valid but belongs to a student. The answer is 403,
    // so the feed depends on who asks and not just on being signed in.
    const auto student = await(Api::login(QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student")));
    ASSERT_TRUE(student.ok());
    EXPECT_EQ(await(Api::unpaid(student.value->token)).errorText, QStringLiteral("Ошибка сервера (403)"));
}
