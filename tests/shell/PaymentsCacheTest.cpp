// The payments feed of the selected period: the in-memory cache with its
// 30-second freshness, superseded reloads and answers that come too late.
#include "LiveFixture.h"

using namespace TestSupport;

namespace {

class PaymentsCache : public LiveFixture {
protected:
    // Fills in the id and a "paid" status and leaves the other fields at their defaults, because
    // the tests tell lists apart by their ids. {"old"} gives one payment with the id "old".
    static QList<Models::AdminPayment> list(std::initializer_list<const char *> ids)
    {
        QList<Models::AdminPayment> out;
        for (const char *id : ids) {
            Models::AdminPayment p;
            p.id = QString::fromLatin1(id);
            p.status = QStringLiteral("paid");
            out << p;
        }
        return out;
    }
    // Keeps the order of the payments, so comparing the result with a QStringList checks the order
    // and any duplicates as well as which payments are present.
    static QStringList idsOf(const QList<Models::AdminPayment> &payments)
    {
        QStringList out;
        for (const auto &p : payments)
            out << p.id;
        return out;
    }
};

} // namespace

TEST_F(PaymentsCache, FreshEntriesAreShownWithoutARequest)
{
    struct Case {
        int ageSeconds;
        bool force;
        bool asks;
    };
    // The boundary lies between 29 and 30 seconds: an entry aged 29 is still fresh, one aged
    // exactly 30 is asked for again. The last case shows that force overrides freshness, since an
    // age of 5 would otherwise send nothing.
    const Case cases[] = {{10, false, false}, {29, false, false}, {30, false, true}, {40, false, true}, {5, true, true}};
    answerPayments(QJsonArray{paymentJson("new", 100, now)});
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.ageSeconds) + (c.force ? " forced" : ""));
        // Forgets the requests of the previous case, so the count below is 0 or 1 for this case
        // alone. The answer registered above the loop still serves after it.
        stub.clear();
        auto session = signedIn();
        // Seeds the entry by hand with a chosen stamp. For an age of 40 it reads as fetched 40
        // seconds before the test clock, so no real waiting is needed.
        session->paymentsCacheRef().insert(session->currentPaymentsKey(), {list({"old"}), now.addSecs(-c.ageSeconds)});

        // Held without awaiting, so the next two checks see the state that reloadPayments leaves
        // before any answer is handled. Awaiting here would hide whether the cached list appeared
        // first.
        auto reload = session->reloadPayments(c.force);
        EXPECT_EQ(idsOf(session->payments()), QStringList{"old"}) << "the cached list shows at once";
        // Even a stale entry is refreshed quietly: with a list to show, the loading flag stays
        // down although a request may be on its way.
        EXPECT_FALSE(session->paymentsLoading());
        ASSERT_TRUE(await(std::move(reload)).ok());

        EXPECT_EQ(countTo("/api/admin/sales/deals"), c.asks ? 1 : 0);
        EXPECT_EQ(idsOf(session->payments()), c.asks ? QStringList{"new"} : QStringList{"old"});
        EXPECT_FALSE(session->paymentsLoading());
        if (c.asks) {
            const Httpd::Request r = stub.requestsTo("/api/admin/sales/deals").first(); // a copy: the list is a temporary
            EXPECT_EQ(r.queryValue("dateFrom"), "2025-03-01");
            EXPECT_EQ(r.queryValue("dateTo"), "2025-03-15");
            // The answer replaces the old stamp with the current time. Without that, an entry aged
            // 40 would stay stale and each later reload would ask again.
            EXPECT_EQ(session->paymentsCache().value(session->currentPaymentsKey()).fetchedAt, now);
        }
    }
}

TEST_F(PaymentsCache, AChosenPeriodIsAskedAgainOnlyAfterThirtySeconds)
{
    answerPayments(QJsonArray{paymentJson("p", 100, now)});
    auto session = signedIn();
    // Loads two periods at the same clock time, which leaves two cache entries and the session on
    // thisMonth. The first step below therefore really switches back to a period that was loaded
    // earlier.
    session->setPeriod(Session::Period::days7);
    ASSERT_TRUE(await(session->reloadPayments(false)).ok());
    session->setPeriod(Session::Period::thisMonth);
    ASSERT_TRUE(await(session->reloadPayments(false)).ok());
    ASSERT_EQ(countTo("/api/admin/sales/deals"), 2);

    struct Step {
        int secondsLater;
        bool asks;
    };
    // A copy, because the loop moves the clock. The offsets count from this first load and do not
    // add up from step to step.
    const QDateTime fetched = now;
    // Steps 10 and 29 are within the 30 seconds. Step 31 asks and stamps the entry anew, so step
    // 40 finds it only 9 seconds old and sends nothing; if the stamp were not renewed, its age
    // would be 40 and it would ask.
    for (const Step s : {Step{10, false}, Step{29, false}, Step{31, true}, Step{40, false}}) {
        SCOPED_TRACE(s.secondsLater);
        now = fetched.addSecs(s.secondsLater);
        session->setPeriod(Session::Period::days7);
        // The stub is not cleared between steps, so only the difference from this count belongs to
        // the step.
        const qsizetype before = countTo("/api/admin/sales/deals");
        ASSERT_TRUE(await(session->reloadPayments(false)).ok());
        EXPECT_EQ(countTo("/api/admin/sales/deals") - before, s.asks ? 1 : 0);
        EXPECT_EQ(idsOf(session->payments()), QStringList{"p"});
    }
}

TEST_F(PaymentsCache, ChipsChosenInQuickSuccessionPublishAndCacheOnlyTheLast)
{
    // A and B answer after C.
    stub.on("GET", "/api/admin/sales/deals", [&](const Httpd::Request &r) {
        // The first day tells the three periods apart: today starts on 15 March, yesterday on 14
        // March, and the remaining one, 7 days, on 9 March.
        const QString from = r.queryValue("dateFrom");
        const QString id = from == "2025-03-15" ? "a" : from == "2025-03-14" ? "b" : "c";
        StubReply reply = StubReply::json(itemsBody(QJsonArray{paymentJson(id, 1, now)}));
        // With 20 ms against 300 ms the replaced requests would answer last. A session that simply
        // published whatever arrived would end up showing "a" or "b".
        reply.delayMs = id == "c" ? 20 : 300;
        return reply;
    });
    auto session = signedIn();
    // Something has to be on show first, otherwise the check that the list empties for an uncached
    // period would pass without proving anything.
    session->setPayments(list({"shown"}));
    QList<bool> loadingSeen;
    // Records the flag as it stands at each change signal, so the order of the transitions can be
    // checked after the loads have ended.
    QObject::connect(session.get(), &Session::paymentsLoadingChanged,
                     [&] { loadingSeen << session->paymentsLoading(); });

    session->setPeriod(Session::Period::today);
    // The three loads are started without awaiting, so each one is still pending when the next
    // period is chosen. Awaiting them in turn would never replace a load.
    auto a = session->reloadPayments(false);
    EXPECT_TRUE(session->payments().isEmpty());
    EXPECT_TRUE(session->paymentsLoading());
    session->setPeriod(Session::Period::yesterday);
    auto b = session->reloadPayments(false);
    session->setPeriod(Session::Period::days7);
    auto c = session->reloadPayments(false);

    // The last load is awaited first, to see its list published and the flag lowered before the
    // replaced loads are waited for.
    ASSERT_TRUE(await(std::move(c)).ok());
    EXPECT_EQ(idsOf(session->payments()), QStringList{"c"});
    EXPECT_FALSE(session->paymentsLoading());
    // A replaced load still completes, and without an error, so a caller awaiting it neither hangs
    // nor has to handle an abort.
    ASSERT_TRUE(await(std::move(a)).ok());
    ASSERT_TRUE(await(std::move(b)).ok());

    // The replaced loads were aborted; on a busy machine a request can leave
    // before its abort, but no answer of theirs is ever shown or cached.
    EXPECT_GE(countTo("/api/admin/sales/deals"), 1);
    EXPECT_LE(countTo("/api/admin/sales/deals"), 3);
    EXPECT_EQ(idsOf(session->payments()), QStringList{"c"});
    EXPECT_EQ(session->paymentsCache().keys(), QStringList{"2025-03-09|2025-03-15"}) << "A and B are not cached";
    EXPECT_FALSE(session->paymentsLoading());
    // Only the ends of the sequence are fixed: loading starts with true and finishes with false.
    // How often the flag changes in between is left open.
    EXPECT_EQ(loadingSeen.first(), true);
    EXPECT_EQ(loadingSeen.last(), false);
}

TEST_F(PaymentsCache, AnAnswerAfterSignOutPublishesNothing)
{
    // The 200 ms delay leaves time to sign out while the answer is still on its way.
    answerPayments(QJsonArray{paymentJson("late", 100, now)}, 200);
    stub.on("GET", "/api/admin/unpaid", StubReply::json(itemsBody({})));
    auto session = signedIn();
    auto reload = session->reloadPayments(true);
    // The preload also writes to the cache, so it is put in flight too. An empty cache afterwards
    // covers both ways in.
    auto preload = session->preloadPopularPeriods();
    session->logout();
    ASSERT_TRUE(await(std::move(reload)).ok());
    ASSERT_TRUE(await(std::move(preload)).ok());

    EXPECT_TRUE(session->payments().isEmpty());
    EXPECT_TRUE(session->paymentsCache().isEmpty());
    EXPECT_FALSE(session->paymentsLoading());
    EXPECT_TRUE(notes.isEmpty());

    // The next account starts from nothing of the previous one.
    keychain->items.insert(QStringLiteral("mac_token"), QStringLiteral("tk2"));
    session->setToken(QStringLiteral("tk2"));
    session->setRole(QStringLiteral("manager"));
    // From here the stub counts only the new account's requests, and it answers with another id,
    // so a leftover "late" could not pass for the new list.
    stub.clear();
    answerPayments(QJsonArray{paymentJson("mine", 100, now)});
    // Not forced on purpose: a fresh entry left behind for this period would be shown without a
    // request. The single request counted below shows that the cache had been emptied.
    ASSERT_TRUE(await(session->reloadPayments(false)).ok());
    EXPECT_EQ(idsOf(session->payments()), QStringList{"mine"});
    EXPECT_EQ(countTo("/api/admin/sales/deals"), 1);
}

TEST_F(PaymentsCache, FailuresKeepTheListShownAndReportNothing)
{
    auto session = signedIn();
    // Stands for a message left by another loader. It must survive the failures below unchanged,
    // neither cleared nor replaced by the feed's own error.
    session->setError(QStringLiteral("Ошибка сервера (500)"));

    // A cache hit 40 seconds old, then a 401: the cached list stays, no sign-out.
    stub.on("GET", "/api/admin/sales/deals", StubReply::json("{}", 401));
    // At 40 seconds the entry is past the limit, so the reload does reach the 401 while still
    // having a list to fall back on.
    session->paymentsCacheRef().insert(session->currentPaymentsKey(), {list({"cached"}), now.addSecs(-40)});
    ASSERT_TRUE(await(session->reloadPayments(false)).ok());
    EXPECT_EQ(idsOf(session->payments()), QStringList{"cached"});
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_EQ(session->error(), QStringLiteral("Ошибка сервера (500)"));

    // A never-fetched period: the list empties and stays empty after the failure.
    session->setPeriod(Session::Period::days30);
    ASSERT_TRUE(await(session->reloadPayments(false)).ok());
    EXPECT_TRUE(session->payments().isEmpty());
    EXPECT_FALSE(session->paymentsLoading());
    EXPECT_EQ(session->error(), QStringLiteral("Ошибка сервера (500)"));

    // A success clears another loader's banner.
    answerPayments(QJsonArray{paymentJson("ok", 1, now)});
    // The same period again, unforced. It is asked for only because the failure before left no
    // entry; caching an empty list on failure would suppress this request and "ok" would not
    // appear.
    ASSERT_TRUE(await(session->reloadPayments(false)).ok());
    EXPECT_EQ(idsOf(session->payments()), QStringList{"ok"});
    EXPECT_FALSE(session->error());
}

TEST_F(PaymentsCache, WithoutATokenNothingHappens)
{
    // A bare session with no token, unlike the one signedIn() gives.
    Session session;
    ASSERT_FALSE(session.isSignedIn());
    session.setPayments(list({"x"}));
    // Forced, so freshness cannot be the reason for the silence: the missing token stops the
    // reload before it empties the list or sends anything.
    ASSERT_TRUE(await(session.reloadPayments(true)).ok());
    ASSERT_TRUE(await(session.preloadPopularPeriods()).ok());
    EXPECT_EQ(idsOf(session.payments()), QStringList{"x"});
    EXPECT_TRUE(session.paymentsCache().isEmpty());
    EXPECT_TRUE(stub.requests().isEmpty());
}

TEST_F(PaymentsCache, PreloadFillsTheFourPopularPeriodsOnceEach)
{
    stub.on("GET", "/api/admin/sales/deals", [&](const Httpd::Request &r) {
        if (r.queryValue("dateFrom") == "2025-02-14") // 30 days
            return StubReply::json("{}", 500);
        return StubReply::json(itemsBody(QJsonArray{paymentJson("p", 1, now)}));
    });
    auto session = signedIn();
    // 7 days is cached already (however old): not fetched again.
    session->paymentsCacheRef().insert("2025-03-09|2025-03-15", {list({"old"}), now.addSecs(-3600)});
    // Completes without an error although one of the periods answers 500.
    ASSERT_TRUE(await(session->preloadPopularPeriods()).ok());

    QStringList asked;
    for (const auto &r : stub.requestsTo("/api/admin/sales/deals"))
        asked << r.queryValue("dateFrom");
    // The order matters too: today, 30 days, 90 days. The 90-day request follows the failed 30-day
    // one, so one failure does not stop the rest.
    EXPECT_EQ(asked, (QStringList{"2025-03-15", "2025-02-14", "2024-12-16"}));
    QStringList keys = session->paymentsCache().keys();
    // Sorted so that the comparison does not depend on the order in which the cache returns its
    // keys.
    keys.sort();
    // The failed 30 days have no key, which leaves them to be asked for when they are chosen.
    EXPECT_EQ(keys, (QStringList{"2024-12-16|2025-03-15", "2025-03-09|2025-03-15", "2025-03-15|2025-03-15"}));
    EXPECT_EQ(idsOf(session->paymentsCache().value("2025-03-09|2025-03-15").payments), QStringList{"old"});
    // A preload touches the cache alone. Publishing here would replace the list of the selected
    // period with that of another one.
    EXPECT_TRUE(session->payments().isEmpty());
    EXPECT_FALSE(session->paymentsLoading());
}

// The statistics read the feed from 90 days back to today; the preload's
// four periods (today, 7, 30 and 90 days) lie inside those days. After a
// statistics load their lists are its rows of their days, exactly as the
// service lists them, and the preload asks for none of them; without that
// load each is asked for as before.
TEST_F(PaymentsCache, PreloadTakesThePeriodsInsideTheStatisticsDaysFromThatLoad)
{
    // Newest first, on the edges of the periods' days (Moscow time).
    const QList<std::pair<const char *, QDateTime>> feed = {
        {"today-late", moscow(2025, 3, 15, 11, 0)},   {"today-first", moscow(2025, 3, 15, 0, 0)},
        {"yesterday-last", moscow(2025, 3, 14, 23, 59, 59)}, {"7-first", moscow(2025, 3, 9, 0, 0)},
        {"8-last", moscow(2025, 3, 8, 23, 59, 59)},    {"30-first", moscow(2025, 2, 14, 0, 0)},
        {"31-last", moscow(2025, 2, 13, 23, 59, 59)}, {"90-first", moscow(2024, 12, 16, 0, 0)},
        {"91-only", moscow(2024, 12, 15, 0, 30)},
    };
    // The service lists a payment by its Moscow day of payment.
    const auto listed = [&](const QString &from, const QString &to) {
        QStringList ids;
        for (const auto &[id, at] : feed) {
            // Days are compared as year-month-day text, which sorts in date order. From 2025-03-09
            // to 2025-03-15 this keeps "7-first" at midnight and drops "8-last", one second
            // earlier.
            const QString day = Lumera::Msk::dayString(at);
            if (day >= from && day <= to)
                ids << QString::fromLatin1(id);
        }
        return ids;
    };
    bool statsFail = false;
    stub.on("GET", "/api/admin/sales/deals", [&](const Httpd::Request &r) {
        const QString from = r.queryValue("dateFrom");
        // Only the statistics start on 15 December; the longest preload period starts a day later.
        // The first day is therefore enough to fail the statistics and let the preload through.
        if (statsFail && from == "2024-12-15")
            return StubReply::json("{}", 500);
        QJsonArray items;
        for (const auto &[id, at] : feed)
            if (listed(from, r.queryValue("dateTo")).contains(QString::fromLatin1(id)))
                items.append(paymentJson(QString::fromLatin1(id), 100, at));
        return StubReply::json(itemsBody(items));
    });
    stub.on("GET", "/api/admin/sales/bonus-stats", StubReply::json("{}"));
    const QStringList periods = {"2025-03-15|2025-03-15", "2025-03-09|2025-03-15", "2025-02-14|2025-03-15",
                                 "2024-12-16|2025-03-15"};

    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the statistics failed" : "the statistics came");
        statsFail = fails;
        stub.clear();
        // A new session for each round, so the second does not find the entries that the first one
        // cached.
        auto session = signedIn();
        const QDateTime statsAt = now;
        ASSERT_TRUE(await(session->loadStats()).ok());
        // Moves the clock between the two loads so that the stamp shows where an entry came from:
        // statsAt for rows of the statistics, five seconds later for rows the preload fetched.
        now = now.addSecs(5);
        ASSERT_TRUE(await(session->preloadPopularPeriods()).ok());

        QStringList asked;
        for (const auto &r : stub.requestsTo("/api/admin/sales/deals"))
            asked << r.queryValue("dateFrom");
        // After a successful statistics load its own request is the only one. After a failed one
        // the four periods follow it, in the preload's order.
        EXPECT_EQ(asked, fails ? QStringList({"2024-12-15", "2025-03-15", "2025-03-09", "2025-02-14", "2024-12-16"})
                               : QStringList({"2024-12-15"}));
        for (const QString &key : periods) {
            SCOPED_TRACE(key.toStdString());
            ASSERT_TRUE(session->paymentsCache().contains(key));
            const Session::PaymentsCacheEntry entry = session->paymentsCache().value(key);
            // The key is split at the bar into first and last day, and the expected ids come from
            // the same filter that the stub answers with. "91-only" lies within the statistics'
            // days but in none of the four periods.
            EXPECT_EQ(idsOf(entry.payments), listed(key.section('|', 0, 0), key.section('|', 1, 1)))
                << "the period's list as the service gives it";
            EXPECT_EQ(entry.fetchedAt, fails ? now : statsAt) << "stamped when its rows came";
        }
        EXPECT_TRUE(session->payments().isEmpty());
        // Puts the clock back so that the second round starts at the same moment as the first.
        now = statsAt;
    }
}
