// Deals, deal comments and the sales funnel against the scripted stub.
#include "DemoSignIn.h"
#include "Await.h"
#include "DemoProcess.h"
#include "StubApiTest.h"
#include "StubServer.h"
#include "api/Auth.h"
#include "api/Deals.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// Builds the expected times. The ISO form read here takes seconds with or without a fraction, and
// the result is put in UTC, so a comparison does not depend on the time zone of the machine that
// runs the tests.
QDateTime utc(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toUTC();
}

// The form of the ids made up for rows that came without one: 8-4-4-4-12 upper-case hex digits
// with no braces. The anchors refuse an id that merely contains such a part, and lower-case digits
// fail too.
bool isUpperUuid(const QString &s)
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    return re.match(s).hasMatch();
}

// Brings in the stub server that the tests script with stub.on and question with stub.last. The
// fixture has the same name as Api::Deals, so the mapping functions have to be called with their
// full name inside these tests.
class Deals : public StubApiTest {};

} // namespace

// Three rows go from a full one to one with almost nothing usable. A row with missing or mistyped
// fields must still be listed, with blanks or a dash in place of what could not be read.
TEST_F(Deals, ListRequestAndMapping)
{
    // The values are mixed on purpose. A price may be a numeric text ("1500"), but not one with a
    // leading blank (" 1500" counts as 0). A quantity of 0 or a quantity given as text counts as 1
    // in the sum, while the fraction in 2.5 is kept.
    stub.on("GET", "/api/deals", StubReply::json(R"({"total": 57.9, "items": [
        {"id": "d1", "dealNumber": "D-1", "status": "paid", "createdAt": "2026-03-01T10:00:00Z",
         "User_Deal_clientIdToUser": {"id": "c1", "firstName": "Анна", "lastName": "Петрова", "phones": ["+7999", "+7888"]},
         "DealItem": [{"productTitle": "P", "actualTitle": "A", "title": "T", "price": 1000, "quantity": 2},
                      {"actualTitle": "A2", "price": 500},
                      {"title": "T3", "price": "1500"},
                      {"price": " 1500", "quantity": 0.5},
                      {"title": 5, "price": 10, "quantity": 0},
                      {"price": 100, "quantity": 2.5},
                      {"price": 100, "quantity": "3"}],
         "Payment": [{"status": "PAID", "amount": 100}, {"status": "confirmed", "amount": 50},
                     {"status": "pending", "amount": 70}, {"status": "Paid", "amount": "99.5"}, {"amount": 1000}]},
        {"id": 7, "User_Deal_clientIdToUser": {"firstName": "", "email": "e@x.ru", "phones": []}},
        {"User_Deal_clientIdToUser": "nobody"}
    ]})"));
    // The target is compared as a whole string, so the order of the parameters matters as well as
    // their values. The sort by createdAt, newest first, is added by the client and is not an
    // argument of the call.
    const auto out = await(Api::deals(QStringLiteral("awaiting_payment"), 1, 100, QStringLiteral("tk")));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    EXPECT_EQ(stub.last().target,
              "/api/deals?page=1&pageSize=100&orderBy=createdAt&orderDirection=desc&status=awaiting_payment");
    // A fractional total is cut, not rounded: 57.9 gives 57.
    EXPECT_EQ(out.value->total, 57);
    ASSERT_EQ(out.value->items.size(), 3);

    const Api::DealListItem &a = out.value->items[0];
    EXPECT_EQ(a.id, QStringLiteral("d1"));
    EXPECT_EQ(a.dealNumber, QStringLiteral("D-1"));
    EXPECT_EQ(a.status, QStringLiteral("paid"));
    EXPECT_EQ(a.createdAt, utc("2026-03-01T10:00:00Z"));
    EXPECT_EQ(a.clientId, QStringLiteral("c1"));
    EXPECT_EQ(a.clientName, QStringLiteral("Анна Петрова"));
    EXPECT_EQ(a.clientPhone, QStringLiteral("+7999"));
    // For the name, productTitle goes before actualTitle ("P", not "A"), and title serves when it
    // is the one given ("T3"). The four items with no readable title, one of them with the number
    // 5, add neither a name nor a stray " + ".
    EXPECT_EQ(a.product, QStringLiteral("P + A2 + T3"));
    // 1000×2 + 500×1 + 1500 + 0 (" 1500") + 10×1 (quantity 0) + 100×2.5 + 100×1 (quantity text)
    EXPECT_DOUBLE_EQ(a.amount, 2000 + 500 + 1500 + 0 + 10 + 250 + 100);
    // The status is compared without regard to case, so "PAID", "confirmed" and "Paid" count, and
    // the text "99.5" is read as a number: 100 + 50 + 99.5 = 249.5. The pending 70 stays out, and
    // so does the 1000 that has no status at all.
    EXPECT_DOUBLE_EQ(a.paidAmount, 100 + 50 + 99.5);
    EXPECT_FALSE(a.paidInOtherCurrency);

    // The number 7 is not turned into a text id, so the id is empty. A blank first name gives way
    // to the e-mail, and an empty phone list leaves the phone without a value rather than with an
    // empty one.
    const Api::DealListItem &b = out.value->items[1];
    EXPECT_EQ(b.id, QString());
    EXPECT_EQ(b.clientName, QStringLiteral("e@x.ru"));
    EXPECT_FALSE(b.clientPhone);
    EXPECT_FALSE(b.clientId);
    EXPECT_EQ(b.product, QString());
    // Here the client is a text instead of an object, which leaves no name to show.
    EXPECT_EQ(out.value->items[2].clientName, QStringLiteral("—"));
}

// Only roubles add up in a row's paid part: an amount is in its payment's
// currency, and a paid payment in another one marks the row for its deal's
// own figure.
TEST_F(Deals, PaidPartAddsRoublesAlone)
{
    struct Case {
        const char *name;
        const char *payments;
        double paid;
        bool other;
    };
    // A missing or blank currency means roubles and the code's case is ignored, so the second case
    // gives 100 + 5 = 105. The flag comes from payments that are paid: a pending tenge payment
    // leaves it false, while paid dollars set it and add nothing to the 900 roubles beside them.
    const Case cases[] = {
        {"roubles", R"([{"status":"paid","amount":100,"currency":"RUB"},{"status":"confirmed","amount":50}])", 150, false},
        {"lower case, blank", R"([{"status":"paid","amount":100,"currency":"rub"},{"status":"paid","amount":5,"currency":""}])", 105, false},
        {"euros", R"([{"status":"paid","amount":150.51,"currency":"EUR"}])", 0, true},
        {"dollars and roubles", R"([{"status":"paid","amount":75,"currency":"USD"},{"status":"paid","amount":900,"currency":"RUB"}])", 900, true},
        {"tenge", R"([{"status":"paid","amount":37260,"currency":"KZT"}])", 0, true},
        {"tenge not paid", R"([{"status":"pending","amount":37260,"currency":"KZT"},{"status":"paid","amount":10}])", 10, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The payments text is a JSON array and goes into the row as it is. The same route is set
        // anew in each round, and the expectations rest on the new answer taking the place of the
        // former one.
        stub.on("GET", "/api/deals", StubReply::json(QByteArray(R"({"items":[{"id":"d1","Payment":)") + c.payments + "}]}"));
        const auto out = await(Api::deals(std::nullopt, 1, 100, QStringLiteral("tk")));
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        ASSERT_EQ(out.value->items.size(), 1);
        EXPECT_DOUBLE_EQ(out.value->items[0].paidAmount, c.paid);
        EXPECT_EQ(out.value->items[0].paidInOtherCurrency, c.other);
    }
}

// Covers what the list call does with an odd total and with the different ways to give no status.
TEST_F(Deals, ListTotalAndStatusFilter)
{
    // The total "9" is a text, so the count falls back to the rows on this page, which are 2.
    stub.on("GET", "/api/deals", StubReply::json(R"({"items":[{"id":"a"},{"id":"b"}],"total":"9"})"));
    // An empty status that is present must act like std::nullopt and leave the parameter out. Sent
    // as "status=", it would ask the server for deals with a blank status.
    const auto blank = await(Api::deals(QString(), 2, 50, QStringLiteral("tk")));
    ASSERT_TRUE(blank.ok());
    EXPECT_EQ(blank.value->total, 2) << "a numeric text is not a total";
    EXPECT_EQ(stub.last().target, "/api/deals?page=2&pageSize=50&orderBy=createdAt&orderDirection=desc");

    ASSERT_TRUE(await(Api::deals(std::nullopt, 1, 100, QStringLiteral("tk"))).ok());
    EXPECT_FALSE(stub.last().target.contains("status"));
    // The & and = have to be encoded; left bare, this status would reach the server as the value
    // "a" plus a second parameter "b".
    ASSERT_TRUE(await(Api::deals(QStringLiteral("a&b=c"), 1, 100, QStringLiteral("tk"))).ok());
    EXPECT_TRUE(stub.last().target.endsWith("&status=a%26b%3Dc"));

    // The body is valid JSON, so the failure comes from the status alone.
    stub.on("GET", "/api/deals", StubReply::json("{}", 500));
    EXPECT_EQ(await(Api::deals(std::nullopt, 1, 100, QStringLiteral("tk"))).errorText, QStringLiteral("Ошибка сервера (500)"));
}

// The id asked for holds a slash. It must travel as d%2F1, one path segment, or the request would
// miss this route.
TEST_F(Deals, DetailMapping)
{
    // The deal, its totals and its client stand side by side in the answer. The deal also carries
    // a client of its own, with the id "ignored", which must lose to the outer one: clientId below
    // is c1.
    stub.on("GET", "/api/deals/d%2F1", StubReply::json(R"({
        "deal": {"id": "d1", "dealNumber": "D-1", "status": "paid", "createdAt": "2026-03-01T10:00:00Z",
                 "updatedAt": "2026-03-02T10:00:00Z", "discountCode": "MAMA10", "discountAmount": "100",
                 "originalAmount": 1000,
                 "DealItem": [{"id": "p1", "actualTitle": "A", "title": "T", "refType": "offer", "quantity": 2.9, "price": "450"},
                              {"title": "T2", "quantity": 0},
                              {"quantity": "3"}],
                 "Payment": [{"id": "a", "createdAt": "2026-03-01T10:00:00Z", "amount": 1},
                             {"id": "b", "amount": 2},
                             {"id": "c", "createdAt": "2026-03-01T12:00:00Z", "amount": 3, "currency": "USD",
                              "status": "paid", "method": "card", "provider": "tbank", "providerRef": "TX1"},
                             {"id": "d", "createdAt": "bad"},
                             {"id": "e", "createdAt": "2026-03-01T10:00:00Z"}],
                 "User_Deal_clientIdToUser": {"id": "ignored"}},
        "totals": {"total": 900, "paid": "450", "outstanding": 450},
        "client": {"id": "c1", "lastName": "Петрова", "email": "a@x.ru", "phones": ["+7999"]}
    })"));
    const auto out = await(Api::deal(QStringLiteral("d/1"), QStringLiteral("tk")));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    const Api::DealDetail &d = *out.value;
    EXPECT_EQ(d.id, QStringLiteral("d1"));
    EXPECT_EQ(d.dealNumber, QStringLiteral("D-1"));
    EXPECT_EQ(d.status, QStringLiteral("paid"));
    EXPECT_EQ(d.createdAt, utc("2026-03-01T10:00:00Z"));
    EXPECT_EQ(d.updatedAt, utc("2026-03-02T10:00:00Z"));
    EXPECT_EQ(d.discountCode, QStringLiteral("MAMA10"));
    // Money may come as a number or as numeric text; here the discount is the text "100" and the
    // original amount a number. Quantities are stricter, as the third item shows.
    EXPECT_EQ(d.discountAmount, 100);
    EXPECT_EQ(d.originalAmount, 1000);
    ASSERT_EQ(d.items.size(), 3);
    // The actual title goes before the plain one, a quantity of 2.9 is cut to 2, and the price
    // text "450" becomes a number.
    EXPECT_EQ(d.items[0], (Api::DealDetailItem{QStringLiteral("p1"), QStringLiteral("A"), QStringLiteral("offer"), 2, 450}));
    EXPECT_TRUE(isUpperUuid(d.items[1].id));
    EXPECT_EQ(d.items[1].title, QStringLiteral("T2"));
    EXPECT_EQ(d.items[1].quantity, 0) << "a quantity of 0 stays 0";
    // An item without any title gets a dash, and its unusable quantity falls back to 1.
    EXPECT_EQ(d.items[2].title, QStringLiteral("—"));
    EXPECT_EQ(d.items[2].quantity, 1) << "a numeric text is no quantity";

    // Newest first; undated (and unreadable) last; ties in server order.
    QStringList order;
    // Traced: c is from 12:00 and leads. Then a and e share 10:00 and keep the order they came in,
    // which needs a stable sort. Last come b, which has no date, and d, whose date cannot be read.
    for (const auto &p : d.payments)
        order << p.id;
    EXPECT_EQ(order, (QStringList{"c", "a", "e", "b", "d"}));
    EXPECT_EQ(d.payments[0], (Api::DealPaymentRow{QStringLiteral("c"), 3, QStringLiteral("USD"), QStringLiteral("paid"),
                                                  QStringLiteral("card"), QStringLiteral("tbank"), QStringLiteral("TX1"),
                                                  utc("2026-03-01T12:00:00Z")}));
    // Index 3 is counted after sorting, so this is payment b, which has just an id and an amount.
    // Its currency defaults to roubles, but its status stays empty and is not guessed.
    EXPECT_EQ(d.payments[3].currency, QStringLiteral("RUB"));
    EXPECT_EQ(d.payments[3].status, QString());
    // The totals are the server's own figures and are not added up from the rows: the payments
    // above come to 1 + 2 + 3 = 6, yet paid is 450.
    EXPECT_EQ(d.total, 900);
    EXPECT_EQ(d.paid, 450);
    EXPECT_EQ(d.outstanding, 450);
    EXPECT_EQ(d.clientId, QStringLiteral("c1"));
    // With no first name, the last name stands alone, without a leading blank.
    EXPECT_EQ(d.clientName, QStringLiteral("Петрова"));
    EXPECT_EQ(d.clientEmail, QStringLiteral("a@x.ru"));
    EXPECT_EQ(d.clientPhone, QStringLiteral("+7999"));
}

// Calls the mapping directly, with no server in between. The second argument is the id that was
// asked for, and it stands in when the answer names none.
TEST_F(Deals, DetailFallbacks)
{
    // The id and status at the root must not be taken for the deal's. Without a "deal" object the
    // result is an empty detail under the asked id, not an error.
    const auto noDeal = Api::Deals::detail(R"({"id":"root-is-not-the-deal","status":"paid"})", QStringLiteral("asked"));
    EXPECT_EQ(noDeal.id, QStringLiteral("asked"));
    EXPECT_EQ(noDeal.status, QString());
    EXPECT_TRUE(noDeal.items.isEmpty());
    EXPECT_TRUE(noDeal.payments.isEmpty());
    EXPECT_EQ(noDeal.clientName, QStringLiteral("—"));

    // Three gaps in one answer: the deal has no id, the totals are missing and read as zeros, and
    // "client" is a text, which sends the lookup to the client inside the deal.
    const auto noTotals = Api::Deals::detail(
        R"({"deal":{"status":"new","User_Deal_clientIdToUser":{"id":"c9","firstName":"Ирина"}},"client":"x"})",
        QStringLiteral("asked"));
    EXPECT_EQ(noTotals.id, QStringLiteral("asked"));
    EXPECT_EQ(noTotals.total, 0);
    EXPECT_EQ(noTotals.paid, 0);
    EXPECT_EQ(noTotals.outstanding, 0);
    EXPECT_EQ(noTotals.clientId, QStringLiteral("c9")) << "the deal's own client when \"client\" is not an object";
    EXPECT_EQ(noTotals.clientName, QStringLiteral("Ирина"));

    // Rows without ids get fresh ids on every read.
    const QByteArray body = R"({"deal":{"DealItem":[{"title":"a"}],"Payment":[{"amount":1}]}})";
    // The same bytes are read twice and the ids differ, so a made-up id cannot be used to find a
    // row again after a reload.
    EXPECT_NE(Api::Deals::detail(body, "x").items[0].id, Api::Deals::detail(body, "x").items[0].id);
    EXPECT_NE(Api::Deals::detail(body, "x").payments[0].id, Api::Deals::detail(body, "x").payments[0].id);
}

TEST_F(Deals, SetStatusSendsThePatch)
{
    // The body cannot be parsed, yet the call must succeed: for this write a good status is enough
    // and the answer is not read.
    stub.on("PATCH", "/api/deals/d%201/status", StubReply::json("not json at all"));
    // The trailing blank and the capital letter in "Refunded " go out untouched, as the body check
    // below confirms. The client neither trims the status nor changes its case, while the blank in
    // the id becomes %20 in the path.
    const auto out = await(Api::setDealStatus(QStringLiteral("d 1"), QStringLiteral("Refunded "), QStringLiteral("tk")));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    EXPECT_EQ(stub.last().header("content-type"), "application/json");
    EXPECT_EQ(QJsonDocument::fromJson(stub.last().body).object(), (QJsonObject{{"status", "Refunded "}}));

    // The server's own message is not passed on; the error text is built from the status code.
    stub.on("PATCH", "/api/deals/d%201/status", StubReply::json(R"({"message":"нельзя"})", 422));
    EXPECT_EQ(await(Api::setDealStatus(QStringLiteral("d 1"), QStringLiteral("paid"), QStringLiteral("tk"))).errorText,
              QStringLiteral("Ошибка сервера (422)"));
}

// Comments may come as a bare list or under one of two keys. The first part tests which list is
// chosen, the second how a single comment is mapped.
TEST_F(Deals, CommentsFromEveryShape)
{
    struct Case { const char *name; QByteArray body; QStringList texts; };
    // A list counts when its entries are all objects. A list at the root is tried first, then
    // "items", then "comments". One stray 1 in "items" spoils that whole list and the lookup moves
    // on, giving "c"; at the root there is nowhere to move on to, so the result is empty. An empty
    // "items" is still a valid list and ends the lookup.
    const Case cases[] = {
        {"a top-level list", R"([{"text":"a"},{"text":"b"}])", {"a", "b"}},
        {"items", R"({"items":[{"text":"a"}],"comments":[{"text":"c"}]})", {"a"}},
        {"empty items still win", R"({"items":[],"comments":[{"text":"c"}]})", {}},
        {"items not a list", R"({"items":5,"comments":[{"text":"c"}]})", {"c"}},
        {"items with a non-object", R"({"items":[{"text":"a"},1],"comments":[{"text":"c"}]})", {"c"}},
        {"a list with a non-object", R"([{"text":"a"},"b"])", {}},
        {"neither", R"({"data":[{"text":"a"}]})", {}},
        {"a scalar", "true", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        stub.on("GET", "/api/deals/d1/comments", StubReply::json(c.body));
        const auto out = await(Api::dealComments(QStringLiteral("d1"), QStringLiteral("tk")));
        // Even a bare "true" is a success with no comments, not a failure.
        ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
        QStringList texts;
        for (const auto &comment : *out.value)
            texts << comment.text;
        EXPECT_EQ(texts, c.texts);
    }

    // "Author" goes before "author", but one that is not an object is passed over: the third
    // comment gets its name from the lower-case key. A text that is the number 5 reads as empty,
    // and that comment stays in the list.
    const auto list = Api::Deals::comments(R"([
        {"id":"k1","text":"Чек на почту","Author":{"firstName":"Ирина"},"author":{"firstName":"X"},"createdAt":"2026-03-01T10:00:00Z"},
        {"author":{"firstName":"Мария","lastName":"Белова"}},
        {"Author":"nobody","author":{"email":"m@x.ru"}},
        {"text":5}
    ])");
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0], (Api::DealComment{QStringLiteral("k1"), QStringLiteral("Чек на почту"), QStringLiteral("Ирина"),
                                         utc("2026-03-01T10:00:00Z")}));
    EXPECT_EQ(list[1].authorName, QStringLiteral("Мария Белова"));
    EXPECT_TRUE(isUpperUuid(list[1].id));
    EXPECT_EQ(list[2].authorName, QStringLiteral("m@x.ru"));
    EXPECT_EQ(list[3].authorName, QStringLiteral("—"));
    EXPECT_EQ(list[3].text, QString());
}

TEST_F(Deals, FunnelStages)
{
    // Each count is a different kind of number. Fractions are cut towards zero (12.9 gives 12,
    // -3.5 gives -3), the text "12" gives 0, and 1e300, which fits no integer, gives 0 too.
    stub.on("GET", "/api/landings-v2/sales-funnel", StubReply::json(
        R"({"total":{"visits":1000,"leads":12.9,"deals":"12","attempts":-3.5,"payments":1e300,"lkVisitors":40},"ltv":12500.5})"));
    const auto out = await(Api::salesFunnel(QStringLiteral("7d"), QStringLiteral("7"), QStringLiteral("tk")));
    ASSERT_TRUE(out.ok()) << out.errorText.toStdString();
    EXPECT_EQ(stub.last().target, "/api/landings-v2/sales-funnel?period=7d&baseline=7");
    // The order and the Russian titles come from the client, as the answer has neither. The last
    // stage is read from lkVisitors but has the key "lk".
    const Models::FunnelData want{
        {{QStringLiteral("visits"), QStringLiteral("Посетители"), 1000},
         {QStringLiteral("leads"), QStringLiteral("Зацепки"), 12},
         {QStringLiteral("deals"), QStringLiteral("Сделки"), 0},
         {QStringLiteral("attempts"), QStringLiteral("Попытки оплат"), -3},
         {QStringLiteral("payments"), QStringLiteral("Оплаты"), 0},
         {QStringLiteral("lk"), QStringLiteral("Зашёл в ЛК"), 40}},
        12500.5};
    EXPECT_EQ(*out.value, want);

    // Without a "total" object the six stages are still there with zeros, so code that takes a
    // stage by its index finds it.
    const auto empty = Api::Deals::funnel(R"({"ltv":"5000"})");
    ASSERT_EQ(empty.stages.size(), 6);
    for (const auto &s : empty.stages)
        EXPECT_EQ(s.value, 0) << s.key.toStdString();
    EXPECT_EQ(empty.stages[5].key, QStringLiteral("lk"));
    EXPECT_EQ(empty.ltv, 0) << "a numeric text is no ltv";

    EXPECT_TRUE(await(Api::salesFunnel(QStringLiteral("a b"), QStringLiteral("7"), QStringLiteral("tk"))).ok());
    EXPECT_EQ(stub.last().target, "/api/landings-v2/sales-funnel?period=a%20b&baseline=7");
}

// The same calls against a running demo service instead of scripted answers. The steps build on
// one another: the id comes from the paid list, and the status change and the new comment are read
// back from the same service.
TEST(DealsDemo, ListPageStatusCommentsAndFunnel)
{
    DemoProcess demo;
    QString token;
    // A failed ASSERT inside a helper leaves just the helper. This wrapper ends the test as well,
    // before an empty token is used for the calls below.
    ASSERT_NO_FATAL_FAILURE(startSignedIn(demo, token));

    const auto all = await(Api::deals(std::nullopt, 1, 100, token));
    ASSERT_TRUE(all.ok()) << all.errorText.toStdString();
    ASSERT_EQ(all.value->items.size(), 100);
    // A total above the 100 rows received shows that it is the server's count and not the fallback
    // to the size of the page.
    EXPECT_GT(all.value->total, 100);

    const auto paid = await(Api::deals(QStringLiteral("paid"), 1, 100, token));
    ASSERT_TRUE(paid.ok());
    ASSERT_FALSE(paid.value->items.isEmpty());
    int withMoney = 0;
    for (const auto &d : paid.value->items) {
        EXPECT_EQ(d.status, QStringLiteral("paid"));
        EXPECT_GT(d.amount, 0);
        withMoney += d.paidAmount > 0; // deals paid from the wallet carry no money payment
        EXPECT_FALSE(d.product.isEmpty());
        EXPECT_NE(d.clientName, QStringLiteral("—"));
    }
    EXPECT_GT(withMoney, 50);

    const QString id = paid.value->items.first().id;
    const auto detail = await(Api::deal(id, token));
    ASSERT_TRUE(detail.ok()) << detail.errorText.toStdString();
    EXPECT_EQ(detail.value->id, id);
    EXPECT_FALSE(detail.value->items.isEmpty());
    EXPECT_FALSE(detail.value->payments.isEmpty());
    EXPECT_GT(detail.value->total, 0);
    EXPECT_TRUE(detail.value->clientId.has_value());

    // The change is checked by reading the deal again, since setDealStatus does not look at the
    // answer's body. The unknown status after it is refused by the service, not by the client.
    ASSERT_TRUE(await(Api::setDealStatus(id, QStringLiteral("refunded"), token)).ok());
    EXPECT_EQ(await(Api::deal(id, token)).value->status, QStringLiteral("refunded"));
    EXPECT_EQ(await(Api::setDealStatus(id, QStringLiteral("bogus"), token)).errorText, QStringLiteral("Ошибка сервера (400)"));

    const QString text = QStringLiteral("Вернули деньги по просьбе клиентки");
    // The id goes through Api::segment because this path is put together by hand. The new comment
    // is then expected at the end of the list.
    ASSERT_TRUE(await(Api::postJSON(QStringLiteral("/api/deals/") + Api::segment(id) + QStringLiteral("/comments"),
                                    QJsonObject{{"text", text}}, token))
                    .ok());
    const auto comments = await(Api::dealComments(id, token));
    ASSERT_TRUE(comments.ok());
    ASSERT_FALSE(comments.value->isEmpty());
    EXPECT_EQ(comments.value->last().text, text);
    EXPECT_EQ(comments.value->last().authorName, QStringLiteral("Ольга Смирнова"));

    const auto funnel = await(Api::salesFunnel(QStringLiteral("30d"), QStringLiteral("7"), token));
    ASSERT_TRUE(funnel.ok()) << funnel.errorText.toStdString();
    ASSERT_EQ(funnel.value->stages.size(), 6);
    EXPECT_GT(funnel.value->payments(), 0);
    EXPECT_GE(funnel.value->stages[0].value, funnel.value->stages[1].value) << "more visitors than leads";
    EXPECT_GT(funnel.value->ltv, 0);
    EXPECT_EQ(await(Api::salesFunnel(QStringLiteral("1y"), QStringLiteral("7"), token)).errorText,
              QStringLiteral("Ошибка сервера (400)"));

    // The slash and the blank have to survive as one id, so that the service answers with a plain
    // 404 for a deal it does not have.
    const auto missing = await(Api::deal(QStringLiteral("no/such deal"), token));
    EXPECT_EQ(missing.errorText, QStringLiteral("Ошибка сервера (404)"));
}
