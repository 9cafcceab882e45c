// What the payments page costs while it is not looked at, and what a sign-in
// followed by a visit to "Оплаты" asks of the school's service.
#include "../shell/LiveFixture.h"
#include "FakeNavigator.h"
#include "nav/UserDefaults.h"
#include "nav/ViewState.h"
#include "payments/HeaderParts.h"
#include "payments/LazyFeed.h"
#include "payments/PaymentsSection.h"
#include "payments/PaymentsView.h"
#include "sales/RevenueBlock.h"
#include "sales/StatCard.h"
#include "sales/UnpaidHero.h"
#include "shell/AppDelegate.h"
#include "shell/Notifier.h"
#include "shell/StartupTask.h"

#include <QPointer>
#include <functional>
#include <QStackedWidget>
#include <memory>

using namespace TestSupport;

namespace {

const QByteArray kDeals = "/api/admin/sales/deals";
const QByteArray kUnpaid = "/api/admin/unpaid";
const QByteArray kBonus = "/api/admin/sales/bonus-stats";
const QByteArray kInbox = "/api/admin/inbox";
const QByteArray kComments = "/api/lms/education-center/comments";

class PaymentsLoads : public LiveFixture {
protected:
    void TearDown() override
    {
        page.reset();
        if (session)
            session->logout(); // stops the refresh loop and the stream
        session.reset();
        Notifier::commentReplyHandler = nullptr;
        Notifier::openThreadHandler = nullptr;
        Notifier::foregroundHandler = nullptr;
        AppDelegate::onBecomeActive = nullptr;
        LiveFixture::TearDown();
    }

    // The payments section in a window's page stack, next to another section.
    Payments::PaymentsView *showPaymentsSection()
    {
        page = std::make_unique<QStackedWidget>();
        page->resize(1280, 800);
        auto *view = Payments::makePaymentsSection(*session, nav, states, page.get());
        other = new QWidget(page.get());
        page->addWidget(view);
        page->addWidget(other);
        page->setCurrentWidget(view);
        page->show();
        return view;
    }

    // The requests to `path` whose dateFrom..dateTo are these days.
    int countFor(const QByteArray &path, const QString &from, const QString &to) const
    {
        int n = 0;
        for (const Httpd::Request &r : stub.requestsTo(path))
            n += r.queryValue("dateFrom") == from && r.queryValue("dateTo") == to;
        return n;
    }

    std::unique_ptr<Session> session;
    FakeNavigator nav;
    Nav::MemoryDefaults defaults;
    Nav::ViewStates states{defaults};
    std::unique_ptr<QStackedWidget> page;
    QWidget *other = nullptr;
};

} // namespace

TEST_F(PaymentsLoads, ALiveInboxEventMakesNoRowsOfTheHiddenPaymentsPage)
{
    QList<QPointer<Httpd::Responder>> streams;
    stub.onRaw("GET", "/api/messages/events", [&](const Httpd::Request &, Httpd::Responder *r) {
        r->beginStream(200);
        streams << r;
    });
    stub.on("GET", kInbox, StubReply::json(itemsBody(QJsonArray{threadJson("t1", 1, now)})));
    stub.on("GET", kComments, StubReply::json(itemsBody({})));
    answerPayments(QJsonArray{paymentJson("p1", 1500, now.addSecs(-60)), paymentJson("p2", 900, now.addSecs(-7200))});
    stub.fallback([](const Httpd::Request &) { return StubReply::json(itemsBody({})); });
    session = signedIn();
    ASSERT_TRUE(await(session->reloadPayments(true)).ok());
    Payments::PaymentsView *view = showPaymentsSection();
    waitUntilIdle();
    ASSERT_EQ(view->feed()->rows().size(), 3) << "a day divider and two cards";

    session->startAutoRefresh();
    ASSERT_TRUE(spinUntil([&] { return !streams.isEmpty() && session->sseConnected(); }));
    const auto liveEvent = [&](int events) {
        const qsizetype inboxBefore = countTo(kInbox);
        streams.first()->writeChunk("data: {\"type\":\"inbox.updated\",\"threadId\":\"t1\"}\n\n");
        ASSERT_TRUE(spinUntil([&] { return session->inboxTick() == events; }));
        ASSERT_TRUE(spinUntil([&] { return countTo(kInbox) > inboxBefore && !session->loading(); }));
        waitUntilIdle();
    };

    struct Case {
        const char *name;
        bool shown;
    };
    const Case cases[] = {
        {"the page is shown: the busy flag of the dialogs is not its data", true},
        {"another section is shown: the page makes no rows at all", false},
    };
    int events = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        page->setCurrentWidget(c.shown ? static_cast<QWidget *>(view) : other);
        waitUntilIdle();
        const int before = view->rowBuilds();
        liveEvent(++events);
        liveEvent(++events);
        EXPECT_EQ(view->rowBuilds(), before);
    }

    // Hidden, a list it shows changes: made once when the page shows again,
    // with the new list.
    const int before = view->rowBuilds();
    answerPayments(QJsonArray{paymentJson("p3", 700, now.addSecs(-30))});
    ASSERT_TRUE(await(session->reloadPayments(true)).ok());
    waitUntilIdle();
    EXPECT_EQ(view->rowBuilds(), before);
    page->setCurrentWidget(view);
    waitUntilIdle();
    EXPECT_EQ(view->rowBuilds(), before + 1);
    ASSERT_EQ(view->feed()->rows().size(), 2);
    EXPECT_EQ(view->countPill()->text(), "1");
}

TEST_F(PaymentsLoads, ReloadsDuringTheSignInLoadAskAgainAndAVisitAsksNothing)
{
    const QString today = QStringLiteral("2025-03-15");
    // One payment of today in every list; the first request of the month's
    // payments and of the unpaid items is held until the test lets it go,
    // and then answers with two items (an answer older than the others).
    QList<QPointer<Httpd::Responder>> heldMonth;
    QList<QPointer<Httpd::Responder>> heldUnpaid;
    const QByteArray oneItem = itemsBody(QJsonArray{paymentJson("p1", 1500, now.addSecs(-60))});
    const QByteArray twoItems = itemsBody(
        QJsonArray{paymentJson("p1", 1500, now.addSecs(-60)), paymentJson("p0", 900, now.addSecs(-120))});
    const QByteArray oneLead = itemsBody(QJsonArray{unpaidJson("l1", "lead", "Дарья")});
    const QByteArray twoLeads = itemsBody(QJsonArray{unpaidJson("l1", "lead", "Дарья"), unpaidJson("l0", "lead", "Вера")});
    stub.onRaw("GET", kDeals, [&](const Httpd::Request &r, Httpd::Responder *resp) {
        if (r.queryValue("dateFrom") == "2025-03-01" && heldMonth.isEmpty())
            heldMonth << resp;
        else
            resp->sendJson(200, oneItem);
    });
    stub.onRaw("GET", kUnpaid, [&](const Httpd::Request &, Httpd::Responder *resp) {
        if (heldUnpaid.isEmpty())
            heldUnpaid << resp;
        else
            resp->sendJson(200, oneLead);
    });
    stub.on("GET", "/api/crm/clients", [](const Httpd::Request &r) {
        // The favourites (tagged) hold one client.
        return StubReply::json(itemsBody(r.queryValue("tag").isEmpty() ? QJsonArray{} : QJsonArray{QJsonObject{{"id", "fav"}}}));
    });
    stub.on("GET", kBonus, StubReply::json(R"({"accrued":0,"spent":0,"accruedCount":0,"spentCount":0})"));
    stub.fallback([](const Httpd::Request &) { return StubReply::json(itemsBody({})); });

    // The start-up loading after a sign-in: the full load runs while the
    // window becomes active and notifications of new items show in front.
    // Each of them reloads the lists and asks the service again.
    session = signedIn();
    Startup::fillHooks(*session, {});
    auto loading = session->load();
    ASSERT_TRUE(spinUntil([&] { return heldMonth.size() == 1; }));
    const NotificationContent note = Notifier::plainContent(QStringLiteral("Новая оплата"), QStringLiteral("1 500 ₽"));
    for (int i = 0; i < 3; ++i)
        Notifier::foregroundHandler(note);
    AppDelegate::onBecomeActive();
    // The full load, the three notifications and the activation.
    ASSERT_TRUE(spinUntil([&] { return countTo(kUnpaid) == 5; }));

    // The held answers come last and change nothing.
    if (heldMonth.first()) // replaced by a newer load, so its request was aborted
        heldMonth.first()->sendJson(200, twoItems);
    ASSERT_TRUE(heldUnpaid.first());
    heldUnpaid.first()->sendJson(200, twoLeads);
    ASSERT_TRUE(await(std::move(loading)).ok());
    waitUntilIdle();

    // One visit to "Оплаты", away and back, asks for nothing.
    const qsizetype asked = stub.requests().size();
    Payments::PaymentsView *view = showPaymentsSection();
    waitUntilIdle();
    page->setCurrentWidget(other);
    waitUntilIdle();
    page->setCurrentWidget(view);
    waitUntilIdle();
    EXPECT_EQ(stub.requests().size(), asked);

    struct Expected {
        const char *what;
        QByteArray path;
        QString from, to;
        int requests;
    };
    const Expected expected[] = {
        {"the statistics (91 days): the load, the notifications, the activation", kDeals, "2024-12-15", today, 5},
        // The preloaded periods lie inside the statistics' days: they take
        // those rows and ask for nothing.
        {"preload: today", kDeals, today, today, 0},
        {"preload: 7 days", kDeals, "2025-03-09", today, 0},
        {"preload: 30 days", kDeals, "2025-02-14", today, 0},
        {"preload: 90 days", kDeals, "2024-12-16", today, 0},
        {"bonus: today", kBonus, today, today, 5},
        {"bonus: the month", kBonus, "2025-03-01", today, 5},
    };
    for (const Expected &e : expected)
        EXPECT_EQ(countFor(e.path, e.from, e.to), e.requests) << e.what;
    // Each reload of the selected period replaced the one before it, whose
    // request is aborted: on a busy machine it may still have left. The
    // first (held) and the last (the activation's) are asked for.
    const int month = countFor(kDeals, "2025-03-01", today);
    EXPECT_GE(month, 2);
    EXPECT_LE(month, 5);
    EXPECT_EQ(countTo(kUnpaid), 5) << "the load, the notifications, the activation";

    // Everyone who asked got the newest lists.
    EXPECT_EQ(session->payments().size(), 1);
    EXPECT_EQ(session->unpaid().size(), 1);
    EXPECT_TRUE(session->statsLoaded());
    EXPECT_FALSE(session->salesRefreshing());
    EXPECT_EQ(session->lastUpdatedAt(), now);
    EXPECT_EQ(view->countPill()->text(), "1");
}

TEST_F(PaymentsLoads, FiguresNotLoadedShowThatTheyAreLoadingNeverZero)
{
    int paymentsStatus = 503;
    stub.on("GET", kDeals, [&](const Httpd::Request &) {
        return StubReply::json(paymentsStatus == 200 ? itemsBody(QJsonArray{paymentJson("p1", 1500, now.addSecs(-60)),
                                                                             paymentJson("p2", 900, now.addSecs(-120))})
                                                     : QByteArray("{}"),
                               paymentsStatus);
    });
    QJsonObject lead = unpaidJson("l1", "lead", "Дарья");
    lead.insert("createdAt", now.addSecs(-600).toString(Qt::ISODate));
    stub.on("GET", kUnpaid, StubReply::json(itemsBody(QJsonArray{lead})));
    stub.fallback([](const Httpd::Request &) { return StubReply::json(itemsBody({})); });
    session = signedIn();
    Payments::PaymentsView *view = showPaymentsSection();
    auto *revenue = qobject_cast<Sales::RevenueBlock *>(view->paidHeader());
    auto *hero = qobject_cast<Sales::UnpaidHero *>(view->unpaidHeader());
    ASSERT_NE(revenue, nullptr);
    ASSERT_NE(hero, nullptr);
    waitUntilIdle();

    struct Step {
        const char *name;
        std::function<void()> act;
        QString pill;
        QString leadsAndDeals;
        QString unpaidToday;
    };
    const QString loading = Sales::StatCard::loadingText();
    const Step steps[] = {
        {"signed in, nothing loaded yet", [] {}, Payments::PaymentsView::countLoadingText(), QString(), loading},
        {"the payments failed to load", [&] { ASSERT_TRUE(await(session->reloadPayments(true)).ok()); },
         Payments::PaymentsView::countFailedText(), QString(), loading},
        {"the payments arrived", [&] {
             paymentsStatus = 200;
             ASSERT_TRUE(await(session->reloadPayments(true)).ok());
         },
         "2", QString(), loading},
        {"the unpaid items arrived", [&] { ASSERT_TRUE(await(session->reloadUnpaid()).ok()); }, "2",
         "1 зацепок · 2 сделок", "0" + QString(QChar(0x00A0)) + "₽"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        waitUntilIdle();
        EXPECT_EQ(view->countPill()->text(), step.pill);
        EXPECT_EQ(revenue->todayCard()->extraText(), step.leadsAndDeals);
        EXPECT_EQ(hero->todayCard()->amountText(), step.unpaidToday);
    }
}
