// The sales-funnel answer: the strict number rule, days in Moscow time, the
// shapes that read as empty, and the loads of the screen's model against the
// stub (failures keep the old answer, a stale answer is dropped).
#include "ZoneScope.h"
#include "../shell/LiveFixture.h"
#include "funnel/FunnelAnalytics.h"

#include <QTest>
#include <ctime>

using namespace Funnel;
using namespace TestSupport;

namespace {

// Uses the client's own body parser, so the tests read what a real answer would give. A bare
// scalar at the root is treated as a parse error, which is why NumberRule wraps each value in an
// object.
QJsonValue parsed(const char *json)
{
    return Api::parseBody(QByteArray(json), Api::ScalarRoot::ParseError);
}

} // namespace

TEST(FunnelRead, NumberRule)
{
    struct Row {
        const char *json;
        qint64 integer;
        double number;
    };
    // integerOf cuts toward zero (12.9 gives 12, -3.5 gives -3) and gives 0 for what a qint64
    // cannot hold: its limit is about 9.22e18, so 9.3e18 becomes 0 while -9.2e18 still fits.
    // numberOf keeps those large values. For both, booleans count as 1 and 0, and a string is
    // never converted, even "12".
    const Row rows[] = {
        {"12.9", 12, 12.9},  {"-3.5", -3, -3.5}, {"\"12\"", 0, 0},      {"1e300", 0, 1e300}, {"-1e300", 0, -1e300},
        {"true", 1, 1},      {"false", 0, 0},    {"null", 0, 0},        {"[1]", 0, 0},       {"{}", 0, 0},
        {"9.3e18", 0, 9.3e18}, {"-9.2e18", qint64(-9.2e18), -9.2e18}, {"42", 42, 42},
    };
    for (const Row &r : rows) {
        const QJsonValue v = parsed((std::string("{\"v\":") + r.json + "}").c_str()).toObject().value("v");
        EXPECT_EQ(integerOf(v), r.integer) << r.json;
        EXPECT_DOUBLE_EQ(numberOf(v), r.number) << r.json;
    }
    EXPECT_EQ(integerOf(QJsonValue()), 0);
}

TEST(FunnelRead, Shapes)
{
    const Data0 d = readData(parsed(R"({
        "kpi": {"leadsTotal": {"current": 10}, "revenue": {"current": 5.5, "previous": "7"}, "bare": 3},
        "funnel": {"leads": 12.9, "leadsUnique": -3.5, "deals": "12", "payments": 1e300, "dealsUnique": true},
        "byDay": [{"date": "2026-03-01T10:00:00Z", "leads": 2, "revenue": 10.5},
                  {"date": "01.03.2026", "leads": 1}, {"leads": 1}, {"date": 20260301}],
        "byOffer": [{"title": "", "leads": 1}, {"leads": 2}, {"title": 5}, {"title": "Курс", "conversionRate": 12.5}]
    })"));
    // Three keys come in, but "bare" holds a plain number instead of an object and is left out. In
    // the two kept, a missing "previous" and the string "7" both read as 0.
    ASSERT_EQ(d.kpi.size(), 2);
    EXPECT_EQ(d.kpi.value("leadsTotal"), (KpiValue{10, 0}));
    EXPECT_EQ(d.kpi.value("revenue"), (KpiValue{5.5, 0}));
    EXPECT_EQ(d.funnelLeads, 12);
    EXPECT_EQ(d.funnelLeadsUnique, -3);
    EXPECT_EQ(d.funnelDeals, 0);
    EXPECT_EQ(d.funnelPayments, 0);
    EXPECT_EQ(d.funnelDealsUnique, 1);
    // Only the first entry has a readable date. The dotted format, the missing date and the number
    // each cost their own entry and leave the list standing.
    ASSERT_EQ(d.byDay.size(), 1);
    EXPECT_EQ(d.byDay[0].date, QDateTime(QDate(2026, 3, 1), QTime(0, 0), Lumera::Msk::zone()));
    EXPECT_EQ(d.byDay[0].leads, 2);
    // An empty title is still a title and stays; a missing one and the number 5 drop their rows.
    // That moves the fourth offer to index 1.
    ASSERT_EQ(d.byOffer.size(), 2);
    EXPECT_EQ(d.byOffer[0].title, "");
    EXPECT_EQ(d.byOffer[1].conversionRate, 12.5);

    // A number among the objects empties the list; a top-level array and an
    // empty object read as nothing.
    EXPECT_TRUE(readData(parsed(R"({"byDay": [{"date": "2026-03-01"}, 1], "byOffer": [{"title": "a"}, "b"]})"))
                    .byDay.isEmpty());
    // Harsher than a bad title, which costs one row: here the valid offer "a" is lost along with
    // the stray string.
    EXPECT_TRUE(readData(parsed(R"({"byOffer": [{"title": "a"}, "b"]})")).byOffer.isEmpty());
    EXPECT_EQ(readData(parsed("[1, 2]")), Data0{});
    EXPECT_EQ(readData(parsed("{}")), Data0{});
}

class FunnelDays : public TestSupport::InZoneTest {};

// New York and Honolulu lie well behind Moscow, so a day built from local midnight would be a
// different instant there and fail.
INSTANTIATE_TEST_SUITE_P(Zones, FunnelDays, ::testing::Values("", "America/New_York", "Pacific/Honolulu"));

TEST_P(FunnelDays, FirstTenCharactersInMoscowTime)
{
    struct Row {
        const char *text;
        std::optional<QDate> day;
    };
    // The second row is already 2 March in UTC (04:30), yet it gives 1 March, because the text
    // after the tenth character is not looked at. 30 February has the right form but is no date,
    // and "2026-3-1" lacks the leading zeros.
    const Row rows[] = {
        {"2026-03-01T10:00:00Z", QDate(2026, 3, 1)},
        {"2026-03-01T23:30:00-05:00", QDate(2026, 3, 1)},
        {"2026-12-31", QDate(2026, 12, 31)},
        {"2026-02-30", std::nullopt},
        {"01.03.2026", std::nullopt},
        {"2026-3-1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row &r : rows) {
        const auto got = dayOf(QJsonValue(QString::fromLatin1(r.text)));
        ASSERT_EQ(got.has_value(), r.day.has_value()) << r.text;
        if (r.day) {
            EXPECT_EQ(got->toUTC(), QDateTime(*r.day, QTime(0, 0), Lumera::Msk::zone()).toUTC()) << r.text;
            // Moscow is at UTC+3 all year, so the March and December rows agree; midnight of 1
            // March is 21:00 UTC on 28 February.
            EXPECT_EQ(got->toUTC().time(), QTime(21, 0)) << "Moscow midnight is 21:00 UTC";
        }
    }
}

namespace {

class FunnelLoad : public LiveFixture {};

// Sets a single number, which then serves as the mark of which answer the model is showing.
QByteArray answerWithLeads(int leads)
{
    return QJsonDocument(QJsonObject{{"funnel", QJsonObject{{"leads", leads}}}}).toJson(QJsonDocument::Compact);
}

} // namespace

TEST_F(FunnelLoad, RequestAndFailures)
{
    auto session = signedIn();
    FunnelAnalyticsModel model(*session);
    // The model counts as loading from its construction, before any request is made.
    EXPECT_TRUE(model.loading());
    EXPECT_EQ(model.period(), SalesPeriod::days30);
    EXPECT_EQ(model.sortField(), "revenue");
    EXPECT_FALSE(model.sortAsc());

    stub.on("GET", "/api/analytics/sales-funnel", StubReply::json(answerWithLeads(7)));
    ASSERT_TRUE(await(model.load()).ok());
    const Httpd::Request &r = stub.last();
    // Thirty days with both ends counted: 14 to 28 February are 15 and 1 to 15 March are 15.
    EXPECT_EQ(r.queryValue("dateFrom"), "2025-02-14");
    EXPECT_EQ(r.queryValue("dateTo"), "2025-03-15");
    EXPECT_EQ(r.header("authorization"), "Bearer tk");
    EXPECT_EQ(r.header("x-school-slug"), "test-school");
    EXPECT_FALSE(model.loading());
    ASSERT_TRUE(model.data());
    EXPECT_EQ(model.data()->funnelLeads, 7);

    struct Case {
        StubReply reply;
        const char *prefix;
    };
    // Valid JSON, but a scalar root is refused, so it fails like the cut-off body after it.
    StubReply bare = StubReply::json("42");
    StubReply broken = StubReply::json("{\"kpi\":");
    const Case cases[] = {{StubReply::json("{}", 500), "Не удалось загрузить: Ошибка сервера"},
                          {bare, "Не удалось загрузить: "},
                          {broken, "Не удалось загрузить: "}};
    // Relies on the successful load above: its 7 leads are the old answer that each failure has to
    // leave in place.
    for (const Case &c : cases) {
        stub.on("GET", "/api/analytics/sales-funnel", c.reply);
        // load() ends ok for a failed request as well; the failure is found only in errorText().
        ASSERT_TRUE(await(model.load()).ok());
        ASSERT_TRUE(model.errorText());
        EXPECT_TRUE(model.errorText()->startsWith(c.prefix)) << model.errorText()->toStdString();
        EXPECT_FALSE(model.loading());
        ASSERT_TRUE(model.data()) << "the old answer stays";
        EXPECT_EQ(model.data()->funnelLeads, 7);
    }

    // A top-level array is a good (empty) answer and clears the failure.
    stub.on("GET", "/api/analytics/sales-funnel", StubReply::json("[]"));
    ASSERT_TRUE(await(model.load()).ok());
    EXPECT_FALSE(model.errorText());
    // The empty answer replaces the 7 leads, unlike the failures before it.
    EXPECT_EQ(*model.data(), Data0{});
}

TEST_F(FunnelLoad, WithoutATokenNothingChanges)
{
    Session session;
    FunnelAnalyticsModel model(session);
    // Without a token load() returns ok and sends nothing, so the model stays in its starting
    // state, still loading.
    ASSERT_TRUE(await(model.load()).ok());
    EXPECT_TRUE(model.loading());
    EXPECT_FALSE(model.data());
    EXPECT_TRUE(stub.requests().isEmpty());
}

TEST_F(FunnelLoad, OnlyTheLastPickedPeriodShows)
{
    // The first period's answer comes late.
    stub.on("GET", "/api/analytics/sales-funnel", [&](const Httpd::Request &r) {
        // A single day has equal ends, which is how the stub tells the two periods apart. Today
        // answers after 10 ms with 2 leads, the seven days after 300 ms with 1, so the answers
        // arrive in the reverse order of the picks.
        const bool today = r.queryValue("dateFrom") == r.queryValue("dateTo");
        StubReply reply = StubReply::json(answerWithLeads(today ? 2 : 1));
        reply.delayMs = today ? 10 : 300;
        return reply;
    });
    auto session = signedIn();
    FunnelAnalyticsModel model(*session);
    // Neither pick is awaited, so the second is made while the first request is still open.
    model.selectPeriod(SalesPeriod::days7);
    model.selectPeriod(SalesPeriod::today);
    ASSERT_TRUE(spinUntil([&] { return !model.loading() && model.data(); }));
    ASSERT_TRUE(model.data());
    EXPECT_EQ(model.data()->funnelLeads, 2);
    waitUntilIdle(); // the late answer arrives and is dropped
    // Both requests did go out, so the 2 leads are not explained by the first pick having been
    // skipped.
    EXPECT_EQ(stub.requestsTo("/api/analytics/sales-funnel").size(), 2);
    EXPECT_EQ(model.data()->funnelLeads, 2);
    EXPECT_FALSE(model.loading());
    EXPECT_EQ(model.period(), SalesPeriod::today);
}

// ---------------------------------------------------------------------------
// The screens' texts.
#include "funnel/FunnelLogic.h"

TEST(FunnelLogic, KeyFigures)
{
    // The no-break space looks like a plain one in source, so it is built from its code.
    const QString nb = QString(QChar(0x00A0));
    struct Change {
        double current, previous;
        bool rising;
        const char *text;
    };
    // The change is relative to the previous value: 120 against 100 is +20.0%. With nothing
    // before, a positive value reads as +100.0% and zero or a negative one as +0.0%, all rising.
    // Direction and sign come from the unrounded difference: 99.99995 against 100 is -0.00005%,
    // shown as "-0.0%" and falling.
    const Change changes[] = {
        {120, 100, true, "+20.0% к пред. периоду"},  {80, 100, false, "-20.0% к пред. периоду"},
        {5, 0, true, "+100.0% к пред. периоду"},     {0, 0, true, "+0.0% к пред. периоду"},
        {-3, 0, true, "+0.0% к пред. периоду"},      {99.9, 100, false, "-0.1% к пред. периоду"},
        {99.99995, 100, false, "-0.0% к пред. периоду"},
    };
    for (const Change &c : changes)
        EXPECT_EQ(kpiChange(c.current, c.previous), (KpiChange{c.rising, c.text})) << c.current << "/" << c.previous;

    EXPECT_EQ(kpiValueText(1234567, "currency"), "1" + nb + "234" + nb + "567" + nb + "₽");
    EXPECT_EQ(kpiValueText(1234567, "number"), "1" + nb + "234" + nb + "567");
    EXPECT_EQ(kpiValueText(12.5, "percent"), "12.5%");
}

TEST(FunnelLogic, FunnelBarsAndConversions)
{
    // 0.04 is the least a bar gets, also when the second argument is 0 and there is nothing to
    // divide by. There is no upper limit: 150 of 100 gives 1.5.
    EXPECT_EQ(barFraction(0, 0), 0.04);
    EXPECT_EQ(barFraction(50, 0), 0.04);
    EXPECT_EQ(barFraction(0, 100), 0.04);
    EXPECT_EQ(barFraction(50, 100), 0.5);
    EXPECT_EQ(barFraction(150, 100), 1.5);
    EXPECT_EQ(conversionCell(10, 200), "5.0%");
    // A zero base gives a dash, not 0%, since no share can be computed.
    EXPECT_EQ(conversionCell(10, 0), "—");
    EXPECT_EQ(conversionCell(10, 50), "20.0%");
    EXPECT_EQ(conversionCell(150, 100), "150.0%");
}

TEST(FunnelLogic, StableOfferSortingBothWays)
{
    // The third value is what "deals" sorts by and the last is the revenue; both contain ties,
    // which the orders below depend on.
    const QList<OfferRow> offers{
        {"a", 1, 5, 0, 0, 0, 100}, {"b", 2, 5, 0, 0, 0, 300}, {"c", 3, 7, 0, 0, 0, 100}, {"d", 4, 5, 0, 0, 0, 200}};
    const auto titles = [](const QList<OfferRow> &rows) {
        QStringList out;
        for (const OfferRow &r : rows)
            out << r.title;
        return out.join("");
    };
    EXPECT_EQ(titles(sortedOffers(offers, "revenue", false)), "bdac");
    // The tied "a" and "c" keep their given order in both directions, so ascending is not the
    // descending list reversed, which would be "cadb".
    EXPECT_EQ(titles(sortedOffers(offers, "revenue", true)), "acdb");
    EXPECT_EQ(titles(sortedOffers(offers, "deals", false)), "cabd");
    EXPECT_EQ(titles(sortedOffers(offers, "deals", true)), "abdc");
    // An unknown field sorts as revenue does.
    EXPECT_EQ(titles(sortedOffers(offers, "unknown", false)), "bdac");
    // The same column turns its direction; another column starts descending, even if the current
    // one was ascending.
    EXPECT_EQ(toggledSort("revenue", false, "revenue"), std::make_pair(QString("revenue"), true));
    EXPECT_EQ(toggledSort("revenue", true, "deals"), std::make_pair(QString("deals"), false));
}

TEST(FunnelLogic, PulseShares)
{
    const auto data = [](std::initializer_list<std::pair<const char *, int64_t>> stages) {
        Models::FunnelData d;
        for (const auto &[key, value] : stages)
            d.stages.append(Models::FunnelStage{key, key, value});
        return d;
    };
    // With zero visits the first stage still reads "100%", while later stages and the conversion
    // give 0 instead of dividing by zero.
    const Models::FunnelData zeroVisits = data({{"visits", 0}, {"leads", 5}, {"payments", 2}});
    EXPECT_EQ(stageShare(zeroVisits, zeroVisits.stages[0]), "100%");
    EXPECT_EQ(stageShare(zeroVisits, zeroVisits.stages[1]), "0.0%");
    EXPECT_EQ(pulseConversion(zeroVisits), 0);
    const Models::FunnelData d = data({{"visits", 1000}, {"leads", 250}, {"payments", 25}});
    EXPECT_EQ(percentText(pulseConversion(d)), "2.5%");
    // The share is taken of the visits, not of the stage before: 25 of 1000 is 2.5%, where 25 of
    // 250 leads would be 10%.
    EXPECT_EQ(stageShare(d, d.stages[2]), "2.5%");
    EXPECT_EQ(leadsOf(d), 250);
    EXPECT_EQ(pulseScale(d), 1000);
    // Zero visits, like an empty funnel, give a scale of 1, so it can be used as a divisor.
    EXPECT_EQ(pulseScale(data({{"visits", 0}})), 1);
    EXPECT_EQ(pulseScale(Models::FunnelData{}), 1);
    EXPECT_EQ(pulseConversion(Models::FunnelData{}), 0);
}
