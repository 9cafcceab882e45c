// The revenue block while its figures have not arrived: every card shows
// that it is loading, never "0 ₽", also while today's payments are listed.
#include "../shell/LiveFixture.h"
#include "sales/RevenueBlock.h"
#include "sales/StatCard.h"
#include "shell/SalesPeriods.h"

#include <gtest/gtest.h>

using namespace Sales;
using namespace TestSupport;

namespace {
const QString nb = QString(QChar(0x00A0));
class RevenueLoading : public LiveFixture {};
} // namespace

TEST_F(RevenueLoading, FiguresNotArrivedShowThatTheyAreLoadingNeverZero)
{
    // Today's payment is listed at once; the 90-day statistics first fail,
    // then answer.
    const QString statsFrom = *SalesStats::statsRequestDays(now).from;
    bool statsAnswer = false;
    stub.on("GET", "/api/admin/sales/deals", [&](const Httpd::Request &r) {
        if (r.queryValue("dateFrom") == statsFrom && !statsAnswer)
            return StubReply::json("{}", 503);
        return StubReply::json(itemsBody(QJsonArray{paymentJson("p", 1500, now)}));
    });
    auto session = signedIn();
    RevenueBlock block(*session);
    const auto loadingEverywhere = [&] {
        for (StatCard *card : {block.todayCard(), block.monthCard(), block.forecastMonthCard(), block.forecastYearCard()}) {
            SCOPED_TRACE(card->params().title.toStdString());
            EXPECT_EQ(card->amountText(), StatCard::loadingText());
            EXPECT_TRUE(card->countText().isEmpty());
            EXPECT_FALSE(card->comparisonShown());
        }
    };
    loadingEverywhere();

    ASSERT_TRUE(await(session->reloadPayments(true)).ok());
    ASSERT_EQ(session->todayPayments().size(), 1);
    loadingEverywhere();
    ASSERT_TRUE(await(session->loadStats()).ok());
    loadingEverywhere();

    statsAnswer = true;
    ASSERT_TRUE(await(session->loadStats()).ok());
    EXPECT_EQ(block.todayCard()->amountText(), "1" + nb + "500" + nb + "₽");
    EXPECT_EQ(block.todayCard()->countText(), "1 сделок");
    EXPECT_EQ(block.monthCard()->amountText(), "1" + nb + "500" + nb + "₽");

    // The next account's figures are not known until they arrive.
    session->logout();
    loadingEverywhere();
}
