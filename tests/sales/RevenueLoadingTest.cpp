// The revenue block while its figures have not arrived: every card shows
// that it is loading, never "0 ₽", also while today's payments are listed;
// once their load ended without them, that they did not load, with a retry.
#include "../shell/LiveFixture.h"
#include "sales/MoneyCards.h"
#include "sales/RevenueBlock.h"
#include "sales/StatCard.h"
#include "shell/SalesPeriods.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace Sales;
using namespace TestSupport;

namespace {
// The no-break space, expected both between groups of thousands and before the currency sign. An
// ordinary space in its place would fail the comparisons.
const QString nb = QString(QChar(0x00A0));
class RevenueLoading : public LiveFixture {};
} // namespace

TEST_F(RevenueLoading, FiguresShowLoadingThenFailedWithRetryNeverZero)
{
    // Today's payment is listed at once; the 90-day statistics and the bonus
    // figures first fail, then answer.
    const QString statsFrom = *SalesStats::statsRequestDays(now).from;
    // The handlers capture this by reference, so flipping it changes the server's answers without
    // registering the routes again.
    bool statsAnswer = false;
    stub.on("GET", "/api/admin/sales/deals", [&](const Httpd::Request &r) {
        // One route serves both the statistics and the day's payments, and the start date tells
        // them apart. Only the statistics fail, so the payment of 1500 can be listed while the
        // figures are still missing.
        if (r.queryValue("dateFrom") == statsFrom && !statsAnswer)
            return StubReply::json("{}", 503);
        return StubReply::json(itemsBody(QJsonArray{paymentJson("p", 1500, now)}));
    });
    stub.on("GET", "/api/admin/sales/bonus-stats", [&](const Httpd::Request &) {
        return statsAnswer ? StubReply::json(R"({"accrued":10,"spent":0,"accruedCount":1,"spentCount":0})")
                           : StubReply::json("{}", 503);
    });
    auto session = signedIn();
    RevenueBlock block(*session);
    const QList<StatCard *> cards{block.todayCard(), block.monthCard(), block.forecastMonthCard(),
                                  block.forecastYearCard()};
    enum class Shows { loading, failed };
    // Checks every card for one of the two states without figures. Both leave counts, comparisons
    // and products empty; they differ in the amount text, the failure line and the mark in the
    // table cells.
    const auto noFigures = [&](Shows shows) {
        for (StatCard *card : cards) {
            SCOPED_TRACE(card->params().title.toStdString());
            EXPECT_EQ(card->amountText(), shows == Shows::loading ? StatCard::loadingText() : QString());
            EXPECT_EQ(card->failedShown(), shows == Shows::failed);
            // isHidden() is used because the block is never shown here: isVisible() would be false
            // for each of its children, whatever their state.
            EXPECT_EQ(!card->failedLine()->isHidden(), shows == Shows::failed);
            EXPECT_TRUE(card->countText().isEmpty());
            EXPECT_FALSE(card->comparisonShown());
        }
        // The folded cards too: no "0 ₽" and no "no payments yet".
        const QString mark = shows == Shows::loading ? QStringLiteral("…") : QStringLiteral("—");
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c)
                EXPECT_EQ(block.avgCheckCard()->cellText(r, c), mark) << r << "," << c;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ(block.bonusCard()->cellText(r, c), mark) << r << "," << c;
        block.productsCard()->setVisible(true);
        EXPECT_TRUE(block.productsCard()->rowTexts().isEmpty());
        EXPECT_TRUE(block.productsCard()->emptyShown());
        QStringList texts;
        for (const QLabel *label : block.productsCard()->findChildren<QLabel *>())
            if (!label->isHidden())
                texts << label->text();
        EXPECT_TRUE(texts.contains(shows == Shows::loading ? QStringLiteral("Загрузка…") : QStringLiteral("Не загрузилось")))
            << texts.join(" | ").toStdString();
        EXPECT_FALSE(texts.contains(QStringLiteral("Оплат пока не было")));
    };
    noFigures(Shows::loading);

    ASSERT_TRUE(await(session->reloadPayments(true)).ok());
    ASSERT_EQ(session->todayPayments().size(), 1);
    // The day's payment is known by now, yet the card for today must not build an amount from it
    // before the statistics arrive.
    noFigures(Shows::loading);
    // A load that ended without the figures is not loading.
    ASSERT_TRUE(await(session->loadStats()).ok());
    // loadStats() reports ok although its requests were answered with 503, so the failure has to
    // be read from the cards and not from the result.
    noFigures(Shows::failed);
    // Other lists arriving change nothing of that.
    ASSERT_TRUE(await(session->reloadPayments(true)).ok());
    noFigures(Shows::failed);

    // "Повторить" loads them again.
    statsAnswer = true;
    const qsizetype asked = stub.requestsTo("/api/admin/sales/deals").size();
    auto *retry = block.todayCard()->failedLine()->findChild<QPushButton *>();
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->text(), QStringLiteral("Повторить"));
    retry->click();
    ASSERT_TRUE(spinUntil([&] { return session->statsLoaded(); }));
    // The bonus figures come by requests of their own, which may still be running when the
    // statistics are in.
    waitUntilIdle();
    // One press of retry sends a single request for the statistics and does not ask for the day's
    // payments again.
    EXPECT_EQ(stub.requestsTo("/api/admin/sales/deals").size(), asked + 1);
    EXPECT_EQ(block.todayCard()->amountText(), "1" + nb + "500" + nb + "₽");
    EXPECT_EQ(block.todayCard()->countText(), "1 сделок");
    // The single payment is dated now, so it counts for the month as well as for today and both
    // cards show the same sum.
    EXPECT_EQ(block.monthCard()->amountText(), "1" + nb + "500" + nb + "₽");
    EXPECT_FALSE(block.todayCard()->failedShown());
    EXPECT_TRUE(block.todayCard()->failedLine()->isHidden());
    EXPECT_NE(block.avgCheckCard()->cellText(0, 0), QStringLiteral("—"));
    EXPECT_NE(block.bonusCard()->cellText(0, 0), QStringLiteral("—"));

    // A later failure keeps the figures shown.
    statsAnswer = false;
    ASSERT_TRUE(await(session->loadStats()).ok());
    EXPECT_EQ(block.todayCard()->amountText(), "1" + nb + "500" + nb + "₽");

    // The next account's figures are not known until they arrive.
    session->logout();
    // The last load failed and older figures were still on show, yet after logout the cards go
    // back to loading, not to failed and not to the old sums.
    noFigures(Shows::loading);
}

// Runs four mixes of success and failure. A request that fails may put a dash only in the figures
// it feeds, so each bonus column is checked against its own status and the other cards against
// that of the statistics.
TEST_F(RevenueLoading, EachBonusFigureFollowsItsOwnRequest)
{
    // 200 or 503 for the 90-day statistics and each bonus request.
    struct Case {
        const char *name;
        int stats, bonusToday, bonusMonth;
    };
    const Case cases[] = {
        {"the statistics failed, the bonus figures arrived", 503, 200, 200},
        {"the statistics arrived, the bonus figures failed", 200, 503, 503},
        {"today's bonus arrived, the month's failed", 200, 200, 503},
        {"everything arrived", 200, 200, 200},
    };
    const QString statsFrom = *SalesStats::statsRequestDays(now).from;
    const QString today = *SalesStats::bonusTodayDays(now).from;
    const QString dash = QStringLiteral("—");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        stub.on("GET", "/api/admin/sales/deals", [&](const Httpd::Request &r) {
            const int status = r.queryValue("dateFrom") == statsFrom ? c.stats : 200;
            return StubReply::json(status == 200 ? itemsBody(QJsonArray{paymentJson("p", 1500, now)}) : QByteArray("{}"),
                                   status);
        });
        stub.on("GET", "/api/admin/sales/bonus-stats", [&](const Httpd::Request &r) {
            // Both bonus requests use one route, so the start date decides which status and which
            // figures are sent.
            const bool isToday = r.queryValue("dateFrom") == today;
            const int status = isToday ? c.bonusToday : c.bonusMonth;
            return StubReply::json(isToday ? R"({"accrued":1500,"spent":0,"accruedCount":3,"spentCount":0})"
                                           : R"({"accrued":250000,"spent":100,"accruedCount":1234,"spentCount":2})",
                                   status);
        });
        // Each case gets a new session and block. Figures once loaded survive a later failure, so
        // a shared session would carry sums from one case into the next.
        auto session = signedIn();
        RevenueBlock block(*session);
        EXPECT_EQ(block.bonusCard()->cellText(0, 0), QStringLiteral("…")) << "nothing has arrived yet";
        ASSERT_TRUE(await(session->loadStats()).ok());

        const QStringList todayColumn{"1" + nb + "500" + nb + "₽ · 3 нач.", "0" + nb + "₽ · 0 нач."};
        // Amounts are grouped by thousands but counts are not: 250000 gains a space while 1234
        // stays as it is.
        const QStringList monthColumn{"250" + nb + "000" + nb + "₽ · 1234 нач.", "100" + nb + "₽ · 2 нач."};
        for (int r = 0; r < 2; ++r) {
            SCOPED_TRACE(r == 0 ? "Начислено" : "Потрачено");
            // Column 0 is today and column 1 the month; the rows are accrued and spent.
            EXPECT_EQ(block.bonusCard()->cellText(r, 0), c.bonusToday == 200 ? todayColumn[r] : dash);
            EXPECT_EQ(block.bonusCard()->cellText(r, 1), c.bonusMonth == 200 ? monthColumn[r] : dash);
        }
        // The figures of the statistics follow theirs.
        EXPECT_EQ(block.avgCheckCard()->cellText(0, 0) == dash, c.stats != 200);
        // Comparing two truth values checks both directions: the failure shows when the statistics
        // failed and stays away when they arrived, whatever the bonus requests did.
        EXPECT_EQ(block.todayCard()->failedShown(), c.stats != 200);
    }
}
