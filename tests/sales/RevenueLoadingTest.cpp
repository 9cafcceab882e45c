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
const QString nb = QString(QChar(0x00A0));
class RevenueLoading : public LiveFixture {};
} // namespace

TEST_F(RevenueLoading, FiguresShowLoadingThenFailedWithRetryNeverZero)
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
    const QList<StatCard *> cards{block.todayCard(), block.monthCard(), block.forecastMonthCard(),
                                  block.forecastYearCard()};
    enum class Shows { loading, failed };
    const auto noFigures = [&](Shows shows) {
        for (StatCard *card : cards) {
            SCOPED_TRACE(card->params().title.toStdString());
            EXPECT_EQ(card->amountText(), shows == Shows::loading ? StatCard::loadingText() : QString());
            EXPECT_EQ(card->failedShown(), shows == Shows::failed);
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
    noFigures(Shows::loading);
    // A load that ended without the figures is not loading.
    ASSERT_TRUE(await(session->loadStats()).ok());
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
    waitUntilIdle();
    EXPECT_EQ(stub.requestsTo("/api/admin/sales/deals").size(), asked + 1);
    EXPECT_EQ(block.todayCard()->amountText(), "1" + nb + "500" + nb + "₽");
    EXPECT_EQ(block.todayCard()->countText(), "1 сделок");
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
    noFigures(Shows::loading);
}
