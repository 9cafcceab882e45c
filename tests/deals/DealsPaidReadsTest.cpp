// The deals list's rows paid in another currency take the deal's own paid
// figure from its page: a few deals are read at a time, whatever the list
// holds, and a figure read is kept while the deal lists the same and was not
// changed on its page: a chip or a reload asks for none of them again.
#include "Await.h"
#include "StubServer.h"
#include "api/Api.h"
#include "deals/DealEvents.h"
#include "deals/DealsListStore.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Deals;

namespace {

constexpr int kDeals = 20;

QByteArray dealId(int n)
{
    return "u" + QByteArray::number(n);
}

// A deal of the list paid in dollars, with `payments` dollar payments.
QString listedDeal(int n, int payments)
{
    QStringList paid;
    for (int p = 0; p < payments; ++p)
        paid << QStringLiteral(R"({"id":"pay%1-%2","amount":50,"currency":"USD","status":"paid"})").arg(n).arg(p);
    return QStringLiteral(R"({"id":"u%1","status":"paid","DealItem":[{"title":"Курс","price":9000}],"Payment":[%2]})")
        .arg(n)
        .arg(paid.join(QLatin1Char(',')));
}

// The reads of a deal's page on their way from the client (queued by Qt's
// network layer or on the wire).
int dealReadsUnderWay()
{
    int n = 0;
    for (const QNetworkReply *reply : Api::network().findChildren<QNetworkReply *>())
        if (reply->isRunning() && reply->url().path().startsWith(QLatin1String("/api/deals/")))
            ++n;
    return n;
}

class DealsPaidReads : public ::testing::Test {
protected:
    void SetUp() override
    {
        stub.makeCurrent();
        for (int n = 0; n < kDeals; ++n) {
            payments.append(1);
            figures.append(1000 + n);
        }
        stub.on("GET", "/api/deals", [this](const Httpd::Request &) {
            QStringList items;
            for (int n = 0; n < kDeals; ++n)
                items << listedDeal(n, payments[n]);
            return StubReply::json(
                (QStringLiteral(R"({"total":%1,"items":[)").arg(kDeals) + items.join(QLatin1Char(',')) + "]}").toUtf8());
        });
        for (int n = 0; n < kDeals; ++n)
            stub.onRaw("GET", "/api/deals/" + dealId(n), [this, n](const Httpd::Request &, Httpd::Responder *r) {
                if (hold)
                    held.append({n, QPointer<Httpd::Responder>(r)});
                else
                    answer(n, r);
            });
    }

    void answer(int n, Httpd::Responder *r)
    {
        if (failing.contains(n)) {
            r->send(500, "{}");
            return;
        }
        r->send(200, QStringLiteral(R"({"deal":{"id":"u%1"},"totals":{"total":9000,"paid":%2,"outstanding":0}})")
                         .arg(n)
                         .arg(figures[n])
                         .toUtf8());
    }

    int reads(int n) const { return stub.count("GET", "/api/deals/" + dealId(n)); }
    int allReads() const
    {
        int all = 0;
        for (int n = 0; n < kDeals; ++n)
            all += reads(n);
        return all;
    }
    // The rows' paid parts as shown: the deal's figure, or -1 while unknown.
    QList<double> shown() const
    {
        QList<double> out;
        for (const Api::DealListItem &row : store.items())
            out << (row.paidInOtherCurrency ? -1 : row.paidAmount);
        return out;
    }
    QList<double> expected() const
    {
        QList<double> out;
        for (int n = 0; n < kDeals; ++n)
            out << figures[n];
        return out;
    }

    StubServer stub;
    DealsListStore store{QStringLiteral("tk")};
    QList<int> payments; // dollar payments each deal lists
    QList<int> figures;  // each deal page's "Оплачено"
    QList<int> failing;  // deals whose page does not read
    bool hold = false;
    QList<std::pair<int, QPointer<Httpd::Responder>>> held;
};

} // namespace

TEST_F(DealsPaidReads, AtMostFourDealsAreReadAtOnce)
{
    hold = true;
    ASSERT_TRUE(await(store.load()).ok());
    ASSERT_EQ(store.items().size(), kDeals);
    // The server holds each read until the client has sent what it would;
    // then it answers them all and the client sends the next.
    int most = 0;
    const auto watch = [&] { most = std::max(most, dealReadsUnderWay()); };
    while (shown().contains(-1)) {
        ASSERT_TRUE(spinUntil([&] {
            watch();
            return !held.isEmpty() && (int(held.size()) == dealReadsUnderWay() || most > 4);
        }));
        for (const auto &[n, r] : std::exchange(held, {}))
            if (r)
                answer(n, r);
        ASSERT_TRUE(spinUntil([&] {
            watch();
            return !held.isEmpty() || !shown().contains(-1);
        }));
    }
    EXPECT_LE(most, 4) << "deals read at once";
    EXPECT_EQ(allReads(), kDeals) << "each deal is read once";
    EXPECT_EQ(shown(), expected());
}

TEST_F(DealsPaidReads, AFigureIsKeptUntilItsDealChanges)
{
    ASSERT_TRUE(await(store.load()).ok());
    waitUntilIdle();
    ASSERT_EQ(shown(), expected());
    ASSERT_EQ(allReads(), kDeals);

    // Another chip, the same chip again, "Обновить": the figures stay, unasked.
    store.selectFilter(QStringLiteral("paid"));
    waitUntilIdle();
    store.selectFilter(QString());
    waitUntilIdle();
    ASSERT_TRUE(await(store.load()).ok());
    waitUntilIdle();
    EXPECT_EQ(allReads(), kDeals) << "a chip or a reload reads the deals again";
    EXPECT_EQ(shown(), expected());

    // A deal changed on its page: that deal alone is read again.
    figures[3] = 5003;
    emit DealEvents::shared().dealChanged(QStringLiteral("u3"));
    waitUntilIdle();
    EXPECT_EQ(reads(3), 2);
    EXPECT_EQ(allReads(), kDeals + 1);
    EXPECT_EQ(shown(), expected());

    // A deal whose payments list otherwise (a payment made elsewhere): read again.
    payments[5] = 2;
    figures[5] = 4005;
    ASSERT_TRUE(await(store.load()).ok());
    waitUntilIdle();
    EXPECT_EQ(reads(5), 2);
    EXPECT_EQ(allReads(), kDeals + 2);
    EXPECT_EQ(shown(), expected());

    // A figure that did not read is unknown (no paid part), and asked for
    // again with the next list.
    payments[7] = 2;
    failing = {7};
    ASSERT_TRUE(await(store.load()).ok());
    waitUntilIdle();
    EXPECT_EQ(reads(7), 2);
    EXPECT_EQ(shown().value(7), -1);
    failing.clear();
    figures[7] = 3007;
    ASSERT_TRUE(await(store.load()).ok());
    waitUntilIdle();
    EXPECT_EQ(reads(7), 3);
    EXPECT_EQ(allReads(), kDeals + 4);
    EXPECT_EQ(shown(), expected());
}
