/*
 * Checks how deals, payments, offers and chat threads are turned into the list of clients in
 * individual care, and how that list is sorted, counted, filtered and labelled. The helpers build
 * server-shaped JSON around one fixed moment, which is passed to the row builder as the current
 * time so that day counts do not depend on the clock. The rules are tested by direct calls, while
 * the loader runs against a stub server whose answers must be registered before each load. The
 * loader tests also change the process-wide configuration, so each one sets the hidden offers it
 * needs before loading.
 */
#include "ZoneScope.h"
#include "individual/IndividualCohort.h"

#include "api/Api.h"
#include "base/Config.h"

#include <QTimeZone>
#include "StubServer.h"
#include "Await.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <ctime>

using namespace Individual;

namespace {

// The cohort counts days in the machine's own zone: these tests run west of Moscow.
class WestOfMoscow : public TestSupport::WestOfMoscowTest {};

// Every payment age is counted back from this moment. Changing it also changes the calendar dates
// expected in the day labels.
const QDateTime kNow = QDateTime(QDate(2026, 6, 15), QTime(18, 0), Qt::UTC);

QString isoAt(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

// Undefined means the key is left out altogether, which is how the tests reach the fallbacks for a
// missing time. A JSON null would be inserted as a value.
QJsonObject payment(const QString &status, const QJsonValue &paidAt = QJsonValue::Undefined,
                    const QJsonValue &createdAt = QJsonValue::Undefined)
{
    QJsonObject p{{"status", status}};
    if (!paidAt.isUndefined())
        p.insert("paidAt", paidAt);
    if (!createdAt.isUndefined())
        p.insert("createdAt", createdAt);
    return p;
}

// Price and quantity are raw JSON values so that a test can pass numbers or strings. A missing
// quantity and an empty reference leave their keys out.
QJsonObject position(const QJsonValue &price, const QJsonValue &quantity = QJsonValue::Undefined,
                     const QString &refType = QString(), const QString &refId = QString())
{
    QJsonObject i{{"price", price}};
    if (!quantity.isUndefined())
        i.insert("quantity", quantity);
    if (!refType.isEmpty())
        i.insert("refType", refType);
    if (!refId.isEmpty())
        i.insert("refId", refId);
    return i;
}

// Items and payments are present even when empty, whereas an empty user or creation time leaves
// its key out.
QJsonObject deal(const QString &clientId, const QJsonArray &items, const QJsonArray &payments,
                 const QJsonObject &user = {}, const QString &createdAt = QString())
{
    QJsonObject d{{"clientId", clientId}, {"DealItem", items}, {"Payment", payments}};
    if (!user.isEmpty())
        d.insert("User_Deal_clientIdToUser", user);
    if (!createdAt.isEmpty())
        d.insert("createdAt", createdAt);
    return d;
}

// A qualifying deal of one offer position paid `daysAgo` days before kNow.
QJsonObject paidDeal(const QString &clientId, int daysAgo, const QString &offer = "of-1", double price = 39000)
{
    // The default price of 39000 is well over the 10000 minimum, so tests built on this helper are
    // about dates, names or dialogs and not about the amount.
    return deal(clientId, QJsonArray{position(price, 1, "offer", offer)},
                QJsonArray{payment("paid", isoAt(kNow.addDays(-daysAgo)))},
                QJsonObject{{"firstName", "Анна"}, {"lastName", clientId}});
}

// Deals that refer to an offer outside this map are dropped. The second title also makes its
// client VIP, as the latest-payment test shows.
const QHash<QString, QString> kOffers{{"of-1", "Индивидуальное сопровождение"}, {"of-2", "VIP ведение"}};

// Keeps the order of the rows, so comparing the result checks sorting as well as membership.
QStringList ids(const QList<IndividualClientRow> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out << r.id;
    return out;
}

Models::AdminChatThread thread(const QString &clientId, const QDateTime &lastAt, int64_t aging = 0, int64_t unread = 0,
                               std::optional<QStringList> tags = {})
{
    Models::AdminChatThread t;
    // The time is part of the id so that two dialogs of one client stay distinct.
    t.id = "t-" + clientId + lastAt.toString();
    t.clientId = clientId;
    t.lastAt = lastAt;
    t.agingHours = aging;
    t.unread = unread;
    t.channel = Models::AdminChatChannel::tg;
    t.lastSnippet = "snippet " + lastAt.toString(Qt::ISODate);
    t.tags = tags;
    return t;
}

} // namespace

TEST(IndividualCohort, NumberReader)
{
    struct Case {
        QJsonValue value;
        double expected;
    };
    const Case cases[] = {
        {QJsonValue(12.5), 12.5},  {QJsonValue(true), 1},        {QJsonValue(false), 0},
        {QJsonValue("9999,99"), 9999.99}, {QJsonValue("10000"), 10000}, {QJsonValue("10 000"), 0},
        {QJsonValue("₽100"), 0},   {QJsonValue(" 5"), 0},        {QJsonValue(QJsonValue::Null), 0},
        {QJsonValue(QJsonValue::Undefined), 0}, {QJsonValue(QJsonArray{1}), 0}, {QJsonValue("inf"), 0},
    };
    // The value is wrapped in an array for the failure message because a QJsonDocument holds only
    // an array or an object at its top level.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(Cohort::number(c.value), c.expected) << QJsonDocument(QJsonArray{c.value}).toJson().toStdString();
}

TEST(IndividualCohort, SuccessfulPaymentTime)
{
    const QString t1 = "2026-05-01T10:00:00.000Z", t2 = "2026-05-03T10:00:00Z", t3 = "2026-05-05T10:00:00Z";
    struct Case {
        const char *name;
        QJsonObject deal;
        std::optional<QString> expected;
    };
    // The time comes from the payment's paidAt, then its createdAt, then the deal's createdAt. The
    // fallback is for a missing paidAt only: an unreadable one drops the payment even though a
    // valid createdAt stands beside it. In the first case t3 is the latest time but belongs to a
    // failed payment, so t2 wins.
    const Case cases[] = {
        {"latest of the counted", deal("c", {}, {payment("paid", t1), payment("CONFIRMED", t2), payment("failed", t3)}), t2},
        {"capitals count", deal("c", {}, {payment("PAID", t1)}), t1},
        {"own createdAt", deal("c", {}, {payment("paid", QJsonValue::Undefined, t2)}), t2},
        {"deal createdAt", deal("c", {}, {payment("paid")}, {}, t3), t3},
        {"unreadable paidAt drops the payment", deal("c", {}, {payment("paid", "вчера", t2)}), std::nullopt},
        {"no status", deal("c", {}, {QJsonObject{{"paidAt", t1}}}), std::nullopt},
        {"only failed", deal("c", {}, {payment("failed", t1)}), std::nullopt},
        {"no time at all", deal("c", {}, {payment("paid")}), std::nullopt},
    };
    for (const Case &c : cases) {
        const auto at = Cohort::successfulPaymentDate(c.deal);
        EXPECT_EQ(at.has_value(), c.expected.has_value()) << c.name;
        // Both sides are checked before being dereferenced; a mismatch in presence has already
        // been recorded by the line above.
        if (at && c.expected) {
            EXPECT_EQ(*at, *Api::parseISO(c.expected)) << c.name;
        }
    }
}

TEST(IndividualCohort, OfferMap)
{
    // A service without a status does not count, unlike an offer without one further down. The
    // first loader test relies on the same rule.
    const QList<QJsonObject> services{
        {{"id", "s1"}, {"status", "published"}}, {{"id", "s2"}, {"status", "Published"}},
        {{"id", "s3"}}, {{"id", "s4"}, {"status", "draft"}}, {{"id", 5}, {"status", "published"}},
    };
    const auto published = Cohort::publishedServices(services);
    ASSERT_EQ(published.size(), 2);
    EXPECT_EQ(published[0].value("id"), QJsonValue("s1"));

    QHash<QString, QString> offers;
    // An offer without a status is kept and an archived one is not. A numeric id is skipped, and a
    // missing title is replaced by a general word.
    Cohort::addOffers(offers, {{{"id", "a"}, {"status", "published"}, {"title", "A"}},
                               {{"id", "b"}, {"title", "B"}},                          // no status counts
                               {{"id", "c"}, {"status", ""}},                          // untitled: "Услуга"
                               {{"id", "d"}, {"status", "archived"}, {"title", "D"}},
                               {{"id", 7}, {"title", "no id"}}});
    Cohort::addOffers(offers, {{{"id", "a"}, {"title", "A2"}}});                   // later service wins
    // Hidden offers go in after the server's, and only fill gaps: "a" keeps the title A2 while "h"
    // is added.
    Cohort::addHiddenOffers(offers, {{"a", "hidden A"}, {"h", "Скрытый"}});          // server's title stays
    EXPECT_EQ(offers, (QHash<QString, QString>{{"a", "A2"}, {"b", "B"}, {"c", "Услуга"}, {"h", "Скрытый"}}));
}

TEST_F(WestOfMoscow, DealRules)
{
    struct Case {
        const char *name;
        QJsonObject deal;
        bool kept;
    };
    const QJsonArray paid{payment("paid", isoAt(kNow.addDays(-3)))};
    // The sum of price times quantity must reach 10000, and a quantity below 1 counts as 1. With a
    // decimal comma, 5000.5 × 2 = 10001 passes. With two positions, 4000 + 3000 × 2 = 10000 passes
    // although the second one refers to no offer: one known offer is enough, and the other
    // positions still add to the sum.
    const Case cases[] = {
        {"exactly 10000", deal("c", {position(10000, 1, "offer", "of-1")}, paid), true},
        {"9999.99", deal("c", {position(9999.99, 1, "offer", "of-1")}, paid), false},
        {"decimal comma", deal("c", {position("5000,5", 2, "offer", "of-1")}, paid), true},
        {"grouping space", deal("c", {position("10 000", 1, "offer", "of-1")}, paid), false},
        {"quantity 0 counts as 1", deal("c", {position(10000, 0, "offer", "of-1")}, paid), true},
        {"quantity 0.5 counts as 1", deal("c", {position(10000, 0.5, "offer", "of-1")}, paid), true},
        {"two positions", deal("c", {position(4000, 1, "offer", "of-1"), position("3000", 2)}, paid), true},
        {"refType case matters", deal("c", {position(20000, 1, "Offer", "of-1")}, paid), false},
        {"unknown offer", deal("c", {position(20000, 1, "offer", "of-9")}, paid), false},
        {"only failed payments", deal("c", {position(90000, 1, "offer", "of-1")}, {payment("failed", isoAt(kNow))}), false},
        {"no positions", deal("c", {}, paid), false},
        {"no client id", QJsonObject{{"DealItem", QJsonArray{position(20000, 1, "offer", "of-1")}}, {"Payment", paid}}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Cohort::buildRows({c.deal}, kOffers, {}, kNow).size(), c.kept ? 1 : 0) << c.name;
}

TEST_F(WestOfMoscow, LatestPaymentPerClientAndTieRule)
{
    // newest created first; c1 paid later in the older deal
    const QList<QJsonObject> deals{paidDeal("c1", 20, "of-1"), paidDeal("c1", 5, "of-2"), paidDeal("c2", 7, "of-1"),
                                   paidDeal("c2", 7, "of-2")};
    // For c1 the second deal wins, being paid 5 days ago against 20. For c2 both times are equal,
    // and only a strictly later payment replaces the deal already held, so the order of the input
    // decides.
    const auto rows = Cohort::buildRows(deals, kOffers, {}, kNow);
    ASSERT_EQ(ids(rows), (QStringList{"c1", "c2"}));
    EXPECT_EQ(rows[0].product, QStringLiteral("VIP ведение"));
    EXPECT_EQ(rows[0].daysIn, 5);
    EXPECT_TRUE(rows[0].vip);
    // the same moment: the deal the server gave first (created more recently) stays
    EXPECT_EQ(rows[1].product, QStringLiteral("Индивидуальное сопровождение"));
    EXPECT_FALSE(rows[1].vip);
}

TEST_F(WestOfMoscow, TermOfNinetyDays)
{
    // The days left are 90 minus the days in. Day 90 gives 0 and is still within the term; day 91
    // gives -1 and is the first expired one.
    const auto rows = Cohort::buildRows({paidDeal("a", 0), paidDeal("b", 90), paidDeal("c", 91), paidDeal("d", 10)},
                                        kOffers, {}, kNow);
    QHash<QString, IndividualClientRow> byId;
    for (const auto &r : rows)
        byId.insert(r.id, r);
    EXPECT_EQ(byId["a"].daysIn, 0);
    EXPECT_EQ(byId["b"].daysIn, 90);
    EXPECT_EQ(byId["b"].daysLeft, 0);
    EXPECT_FALSE(byId["b"].expired);
    EXPECT_EQ(byId["c"].daysLeft, -1);
    EXPECT_TRUE(byId["c"].expired);

    EXPECT_EQ(byId["c"].daysLabel(kNow), QStringLiteral("срок истёк 1 дн назад"));
    EXPECT_EQ(byId["b"].daysLabel(kNow), QStringLiteral("90-й день · осталось 0 дн (до 15 июня)"));
    // Paid on 5 June, so 90 days end on 3 September, which is also 80 days after the fixed moment.
    EXPECT_EQ(byId["d"].daysLabel(kNow), QStringLiteral("10-й день · осталось 80 дн (до 3 сентября)"));

    // one hour short of a whole day is still day 0
    EXPECT_EQ(Cohort::wholeDaysBetween(kNow.addSecs(-23 * 3600), kNow), 0);
    EXPECT_EQ(Cohort::wholeDaysBetween(kNow.addSecs(-25 * 3600), kNow), 1);
}

TEST_F(WestOfMoscow, SortOrderAndDialogs)
{
    // The number is the age of the payment in days, so "gone" and "waitGone" are past the 90-day
    // term. Having both a waiting and a silent expired client shows that the two properties are
    // independent.
    const QList<QJsonObject> deals{paidDeal("fresh", 1), paidDeal("older", 30), paidDeal("gone", 120),
                                   paidDeal("waitGone", 100), paidDeal("wait", 60), paidDeal("waitNew", 2)};
    // Waiting follows the aging hours, not the unread count: "fresh" has 2 unread messages and 0
    // hours and does not wait, while "waitNew" has no unread messages and 7 hours and does.
    const QList<Models::AdminChatThread> threads{
        thread("wait", kNow.addDays(-1), 5, 3),
        thread("waitGone", kNow.addDays(-1), 2),
        thread("waitNew", kNow.addDays(-3), 0, 4),                  // older dialog: not the one used
        thread("waitNew", kNow.addDays(-2), 7, 0, QStringList{"VIP-клиент", "роды", "a", "b", "c"}),
        thread("fresh", kNow.addDays(-2), 0, 2),                    // unread but not waiting
    };
    const auto rows = Cohort::buildRows(deals, kOffers, threads, kNow);
    // Waiting clients come first, even an expired one. The others follow from the latest payment
    // to the oldest: 1, 30, then 120 days.
    EXPECT_EQ(ids(rows), (QStringList{"waitNew", "wait", "waitGone", "fresh", "older", "gone"}));

    const auto &wn = rows[0];
    EXPECT_TRUE(wn.waiting);
    EXPECT_EQ(wn.waitingHours, 7);
    EXPECT_EQ(wn.unread, 0);
    // The product here has no VIP in its title, so the flag comes from the dialog's tag. That tag
    // is then left out of the tag list, since the flag already shows it.
    EXPECT_TRUE(wn.vip);
    EXPECT_EQ(wn.tags, (QStringList{"роды", "a", "b", "c"}));
    EXPECT_EQ(wn.lastAt, kNow.addDays(-2));

    const auto &fresh = rows[3];
    EXPECT_FALSE(fresh.waiting);
    EXPECT_EQ(fresh.unread, 2);
    EXPECT_EQ(fresh.channel, Models::AdminChatChannel::tg);

    const auto &older = rows[4];
    // No dialog means these fields stay unset, not filled with defaults, so a reader must check
    // them before use.
    EXPECT_FALSE(older.lastAt || older.channel || older.lastSnippet);
    EXPECT_EQ(older.waitingHours, 0);
    EXPECT_TRUE(older.tags.isEmpty());

    // The groups overlap: "waitGone" counts as both expired and waiting. Only active and expired
    // split the total, 4 + 2 = 6. The two without a dialog are "older" and "gone".
    const auto counts = countRows(rows);
    EXPECT_EQ(counts.total, 6);
    EXPECT_EQ(counts.expired, 2);
    EXPECT_EQ(counts.active, 4);
    EXPECT_EQ(counts.waiting, 3);
    EXPECT_EQ(counts.noDialog, 2);
    // The active filter drops "waitGone" because its term is over, while the waiting filter keeps
    // it. Both keep the order of the rows.
    EXPECT_EQ(ids(visibleRows(rows, IndividualFilter::active)), (QStringList{"waitNew", "wait", "fresh", "older"}));
    EXPECT_EQ(ids(visibleRows(rows, IndividualFilter::waiting)), (QStringList{"waitNew", "wait", "waitGone"}));
    EXPECT_EQ(visibleRows(rows, IndividualFilter::all).size(), 6);
}

TEST(IndividualCohort, NamesAndClient)
{
    struct Case {
        QJsonObject user;
        QString name;
        std::optional<QString> phone;
    };
    // The name falls back from the joined name parts to the e-mail and then to a general word.
    // Values that are not strings count as missing, but an empty e-mail string is used as it is.
    // Only the first phone is looked at: in [1, "+7"] the number in front leaves the client
    // without a phone.
    const Case cases[] = {
        {{{"firstName", "Анна"}, {"lastName", "Петрова"}, {"phones", QJsonArray{"+7900", "+7901"}}}, "Анна Петрова", "+7900"},
        {{{"firstName", "Анна"}, {"lastName", ""}}, "Анна", std::nullopt},
        {{{"email", "a@x.ru"}, {"phones", QJsonArray{}}}, "a@x.ru", std::nullopt},
        {{{"firstName", 5}, {"phones", QJsonArray{1, "+7"}}}, "Клиентка", std::nullopt},
        {{{"firstName", ""}, {"email", ""}}, "", std::nullopt}, // the user object has an e-mail, an empty one
        {{{"email", 7}}, "Клиентка", std::nullopt},
        {{}, "Клиентка", std::nullopt},
    };
    for (const Case &c : cases) {
        QJsonObject d = paidDeal("c", 1);
        // An empty user stands for a deal without the user object, so the one that the helper put
        // in has to be removed.
        if (c.user.isEmpty())
            d.remove("User_Deal_clientIdToUser");
        else
            d.insert("User_Deal_clientIdToUser", c.user);
        const auto rows = Cohort::buildRows({d}, kOffers, {}, kNow);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].name, c.name);
        EXPECT_EQ(rows[0].phone, c.phone);
        EXPECT_EQ(rows[0].client.id, QStringLiteral("c"));
        EXPECT_EQ(rows[0].client.phone, c.phone);
        EXPECT_FALSE(rows[0].client.ltv || rows[0].client.tags || rows[0].client.avatarUrl);
    }
}

TEST(IndividualCohort, FilterTitles)
{
    EXPECT_EQ(title(IndividualFilter::active), QStringLiteral("В работе"));
    EXPECT_EQ(filterFromTitle(QStringLiteral("Ждут ответа")), IndividualFilter::waiting);
    // A text that matches no title gives no filter instead of a default, so the caller must handle
    // the empty case.
    EXPECT_EQ(filterFromTitle(QStringLiteral("все")), std::nullopt);
    EXPECT_EQ(emptyText(IndividualFilter::all), QStringLiteral("Клиенток индивидуального сопровождения пока нет."));
}

TEST(IndividualCohortLoader, RequestsInOrderAndNoDealsWithoutOffers)
{
    TestSupport::StubServer stub;
    stub.makeCurrent();
    Lumera::Config config = Lumera::Config::instance();
    // Hidden offers alone are enough to make the loader ask for deals, so they must be empty for
    // the first half of this test to see no such request.
    config.hiddenIndividualOffers.clear();
    Lumera::Config::set(config);

    // One service is a draft and the other has no status, so no offers can be found. The loader
    // then ends with an empty success and asks for neither offers nor deals.
    stub.on("GET", "/api/admin/services",
            TestSupport::StubReply::json(R"({"items":[{"id":"s1","status":"draft"},{"id":"s2"}]})"));
    auto out = TestSupport::await(IndividualCohortLoader::load("tok", {}));
    ASSERT_TRUE(out.ok());
    EXPECT_TRUE(out.value->isEmpty());
    EXPECT_TRUE(stub.requestsTo("/api/offers").isEmpty());
    EXPECT_TRUE(stub.requestsTo("/api/deals").isEmpty());

    // Also forgets the requests recorded so far; the count and the indexes below cover the second
    // load only.
    stub.clear();
    stub.on("GET", "/api/admin/services",
            TestSupport::StubReply::json(R"({"items":[{"id":"s/1","status":"published"},{"id":"s2","status":"published"}]})"));
    stub.on("GET", "/api/offers", [](const Httpd::Request &r) {
        // The offers of one service fail here, and the load must go on with those of the other.
        if (r.queryValue("serviceId") == "s2")
            return TestSupport::StubReply::json("{}", 500);
        return TestSupport::StubReply::json(R"({"items":[{"id":"of-1","title":"Сопровождение"}]})");
    });
    const QByteArray deals = QJsonDocument(QJsonObject{{"items", QJsonArray{paidDeal("c1", 3)}}}).toJson();
    stub.on("GET", "/api/deals", TestSupport::StubReply::json(deals));
    out = TestSupport::await(IndividualCohortLoader::load("tok", {}));
    ASSERT_TRUE(out.ok());
    ASSERT_EQ(out.value->size(), 1);
    EXPECT_EQ(out.value->at(0).product, QStringLiteral("Сопровождение"));
    // One request for services, one for offers per published service, and one for deals, in that
    // order. The slash in the id "s/1" reaches the server unescaped in the query.
    ASSERT_EQ(stub.requests().size(), 4);
    EXPECT_EQ(stub.requests()[0].target, QByteArray("/api/admin/services?limit=100"));
    EXPECT_EQ(stub.requests()[1].target,
              QByteArray("/api/offers?serviceId=s/1&pageSize=500&ignoreDateFilter=true"));
    EXPECT_EQ(stub.requests()[2].queryValue("serviceId"), QStringLiteral("s2"));
    // The server is asked for the same minimum that the deal rules apply to the sum of the
    // positions.
    EXPECT_EQ(stub.requests()[3].queryValue("minAmount"), QStringLiteral("10000"));

    // a failed deals request gives no rows, not a failure
    stub.on("GET", "/api/deals", TestSupport::StubReply::json("{}", 502));
    // Only the answer for deals was replaced; services and offers still answer as before, so the
    // empty result comes from the deals request alone.
    out = TestSupport::await(IndividualCohortLoader::load("tok", {}));
    ASSERT_TRUE(out.ok());
    EXPECT_TRUE(out.value->isEmpty());
}

TEST(IndividualCard, InitialsAndChannelLabels)
{
    struct Case {
        QString name;
        QString initials;
    };
    // The first letters of the first two words are taken with their case unchanged. Extra spaces
    // make no empty words, a third word is ignored, and a blank name gives a question mark.
    const Case cases[] = {
        {"Анна Петрова", "АП"}, {"анна петрова", "ап"}, {"Анна", "А"}, {"   ", "?"}, {"", "?"},
        {"  Мария  Ивановна Сидорова", "МИ"}, {"a@x.ru", "a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cardInitials(c.name), c.initials) << c.name.toStdString();
    EXPECT_EQ(channelLabel(Models::AdminChatChannel::wa), QStringLiteral("WhatsApp"));
    EXPECT_EQ(channelLabel(Models::AdminChatChannel::app), QStringLiteral("Чат сайта"));
    // This value stands for every channel together, so it has no label, just like a missing
    // channel.
    EXPECT_EQ(channelLabel(Models::AdminChatChannel::all), std::nullopt);
    EXPECT_EQ(channelLabel(std::nullopt), std::nullopt);
}

TEST(IndividualCohortLoader, HiddenOffersCountWithoutAnyService)
{
    TestSupport::StubServer stub;
    stub.makeCurrent();
    Lumera::Config config = Lumera::Config::instance();
    config.hiddenIndividualOffers = {{"of-1", QStringLiteral("Скрытое сопровождение")}};
    Lumera::Config::set(config);

    // The services request fails, yet the load must go on to the deals, because the configured
    // offer is enough to match them.
    stub.on("GET", "/api/admin/services", TestSupport::StubReply::json("{}", 500));
    const QByteArray deals = QJsonDocument(QJsonObject{{"items", QJsonArray{paidDeal("c1", 3)}}}).toJson();
    stub.on("GET", "/api/deals", TestSupport::StubReply::json(deals));
    const auto out = TestSupport::await(IndividualCohortLoader::load("tok", {}));
    // Cleared before the assertions, because a failing ASSERT leaves the test at once and the
    // hidden offer would stay in the shared configuration for later tests.
    config.hiddenIndividualOffers.clear();
    Lumera::Config::set(config);
    ASSERT_TRUE(out.ok());
    ASSERT_EQ(out.value->size(), 1);
    EXPECT_EQ(out.value->at(0).product, QStringLiteral("Скрытое сопровождение"));
    EXPECT_TRUE(stub.requestsTo("/api/offers").isEmpty());
}
