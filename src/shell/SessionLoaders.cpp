// Session: the payments cache, the staff and student loaders and the sales
// statistics in Moscow time.
#include "shell/Session.h"

#include "api/Auth.h"
#include "api/ClientCard.h"
#include "api/Crm.h"
#include "api/Deals.h"
#include "api/WriteCheck.h"
#include "api/StudentLearning.h"
#include "base/Clock.h"
#include "base/Error.h"
#include "base/MoscowTime.h"
#include "shell/CacheWriter.h"
#include "shell/SessionCall.h"
#include "base/Launch.h"

#include <QPointer>
#include <QSettings>
#include <algorithm>

namespace {

// A favourite is nothing more than a client carrying this tag: refreshFavorites filters by it,
// toggleFavorite adds or removes it and favoriteIs looks for it, so all three must use the same
// text.
const QString kFavoriteTag = QStringLiteral("избранное");
// The light refresh schedules the same cache entry under a literal of its own, so a change here
// has to be made there too.
const QString kClientsKey = QStringLiteral("clients");

// A bonus request whose failure is dropped.
QCoro::Task<std::optional<Api::BonusStats>> bonusOrNothing(QString token, DayRange days)
{
    try {
        co_return co_await Api::bonusStats(std::move(token), days.from, days.to);
    } catch (...) {
        // Turning the failure into an empty value here keeps the two requests of loadBonusStats
        // apart: a failed one for today does not stop the month's from being awaited and shown.
        co_return std::nullopt;
    }
}

} // namespace

// --- Payments ---------------------------------------------------------------

QString Session::currentPaymentsKey() const
{
    // Built from the clock by the same two steps as in reloadPaymentsEnding, so both arrive at the
    // same entry for the same period and days.
    return paymentsCacheKey(periodRange(m_period, Lumera::now()));
}

QCoro::Task<void> Session::reloadPayments(bool force)
{
    co_await reloadPaymentsEnding(force);
}

// Shows the cached list of the period at once, then fetches unless that list is fresh and nothing
// forces a reload. The result tells callers that count arrivals how it ended: failed also without
// a token, succeeded also for a fresh cache hit that sent no request.
QCoro::Task<Session::LoadEnd> Session::reloadPaymentsEnding(bool force)
{
    if (!m_token)
        co_return LoadEnd::failed;
    // Everything the request depends on is read once, before the first wait: the period, the token
    // and the clock may all have moved on when the answer comes.
    const QString token = *m_token;
    const Period period = m_period;
    const QDateTime started = Lumera::now();
    const DayRange range = periodRange(period, started);
    const QString key = paymentsCacheKey(range);

    const auto hit = m_paymentsCache.constFind(key);
    if (hit != m_paymentsCache.constEnd()) {
        // The entry is a copy, so it stays valid whatever happens to the cache while setPayments
        // runs.
        const PaymentsCacheEntry entry = hit.value();
        setPayments(entry.payments);
        // A stale or forced hit goes on to the request with the cached rows still shown, and the
        // loading flag is not raised for it.
        if (!force && paymentsCacheFresh(entry.fetchedAt, started))
            co_return LoadEnd::succeeded;
    } else if (!m_payments.isEmpty()) {
        // Without an entry for these days, the rows held now came from another load. They are
        // emptied so they do not pass for this period's while the request runs.
        setPayments({});
        setPaymentsLoading(true);
    }

    // Only the newest load may publish: the previous one is cancelled (its
    // page in flight is aborted and it asks for no further page). It then
    // touches nothing, since this load owns the state now, and tells its
    // caller how this one ended. This load is the newest before the cancel,
    // which may resume the previous one at once.
    QPointer<Session> self(this);
    const quint64 account = m_account;
    const auto ticket = m_paymentsLoads.start();
    if (m_paymentsLoad)
        m_paymentsLoad->cancel();
    setLoadState(m_paymentsFailed, false);
    // fetchPayments puts its own cancellation into m_paymentsLoad before its first wait, so the
    // next reload cancels this load and not the one already cancelled above.
    auto fetching = fetchPayments(token, period, range, key);
    LoadEnd end = co_await std::move(fetching);
    if (self && sameAccount(account)) {
        // The failure flag is for a list that has never loaded: if the first load fails it goes
        // up, while a failed reload after an earlier success leaves it down and the old rows in
        // place.
        if (m_paymentsLoads.isNewest(ticket)) {
            if (end == LoadEnd::failed && !m_paymentsLoaded)
                m_paymentsFailed = true;
            emit loadStatesChanged();
        } else {
            // Example: load 1 is cancelled by load 2 and ends as superseded; it then waits for
            // load 2, and if that succeeds, the caller of load 1 gets succeeded as well.
            auto newest = m_paymentsLoads.newestEnd(LoadEnd::superseded);
            end = co_await newest;
        }
    }
    // Reached on both branches and also when the Session is gone, so a load waiting for this
    // ticket's end is not left hanging. It works on the ticket alone and touches no member.
    Lumera::NewestLoad<LoadEnd>::settle(ticket, end);
    co_return end;
}

// Makes the request of one load and publishes its list. A failure is only returned, without an
// error text; the caller decides what to show of it.
QCoro::Task<Session::LoadEnd> Session::fetchPayments(QString token, Period period, DayRange range, QString key)
{
    QPointer<Session> self(this);
    const Api::Cancellation cancel;
    // The member and the local object stand for the same cancellation: a newer load cancels
    // through the member, and this one sees it in its local object after the wait.
    m_paymentsLoad = cancel;

    std::optional<QList<Models::AdminPayment>> result;
    try {
        result = co_await Api::payments(token, range.from, range.to, cancel, m_recordPool);
    } catch (...) {
        result.reset();
    }
    // The Session is tested first, since the lines below use members. A cancelled load leaves even
    // the loading flag alone, because the newer load answers for it now.
    if (!self || cancel.isCancelled())
        co_return LoadEnd::superseded;
    if (!result) {
        setPaymentsLoading(false);
        co_return LoadEnd::failed;
    }
    // The cancellation does not cover every change of period: a fresh cache hit for another period
    // returns without cancelling this load, so its list has to be held back here.
    if (m_period != period)
        co_return LoadEnd::superseded;
    // Known before the list shows: whoever redraws on it counts it as loaded.
    m_paymentsLoaded = true;
    setPayments(*result);
    setPaymentsLoading(false);
    // Stamped with the time of arrival, from which the freshness is judged later. The cache and
    // the shown list share their rows, as QList copies only on a write.
    m_paymentsCache.insert(key, PaymentsCacheEntry{*result, Lumera::now()});
    setError(std::nullopt);
    // Has to follow m_paymentsLoaded: notifyNew passes over the payments until that is set.
    notifyNew();
    co_return LoadEnd::succeeded;
}

// Fills the cache for the common periods, one after another, so that choosing one shows rows at
// once. It changes neither the list shown nor any loading or error state.
QCoro::Task<void> Session::preloadPopularPeriods()
{
    if (!m_token)
        co_return;
    const SessionCall call(this);
    const QString token = *m_token;
    for (Period period : {Period::today, Period::days7, Period::days30, Period::days90}) {
        const DayRange range = periodRange(period, Lumera::now());
        const QString key = paymentsCacheKey(range);
        // A stale entry is skipped as well: reloadPaymentsEnding judges its age when the period is
        // chosen and fetches again if needed.
        if (m_paymentsCache.contains(key))
            continue;
        // The statistics have just read these days (and one more): their
        // rows are the period's list, the feed's order and cap included.
        if (m_statsCover && coversDays(m_statsCover->days, range)) {
            // The entry takes the time the statistics were read, not the present one. Rows read at
            // 10:00 and copied at 10:02 age from 10:00, so they do not count as fresh for longer
            // than they are.
            m_paymentsCache.insert(key, PaymentsCacheEntry{paymentsWithin(m_statsCover->payments, range),
                                                           m_statsCover->fetchedAt});
            continue;
        }
        QList<Models::AdminPayment> list;
        try {
            auto loading = Api::payments(token, range.from, range.to, Api::Cancellation(), m_recordPool);
            list = co_await loading;
        } catch (...) {
            if (!call.self)
                co_return;
            // A failed request costs only its own period: no entry is made, and the loop goes on
            // to the next.
            continue;
        }
        // The rows belong to the account the call started for and must not enter the cache of
        // another.
        if (!call.holds())
            co_return;
        m_paymentsCache.insert(key, PaymentsCacheEntry{list, Lumera::now()});
    }
}

// --- Staff loaders ----------------------------------------------------------

QCoro::Task<void> Session::load()
{
    // The full load of the staff side, one step after another. A step that fails does not stop the
    // later ones, and the update counts if at least one of the payments, clients, unpaid items or
    // statistics arrived.
    if (!m_token)
        co_return;
    QPointer<Session> self(this);
    const QString token = *m_token;
    const quint64 account = m_account;
    setLoading(true);
    setError(std::nullopt);
    bool anyArrived = false;

    auto payments = reloadPaymentsEnding(true);
    // co_await binds tighter than ==, so it is the awaited end that is compared.
    anyArrived = co_await std::move(payments) == LoadEnd::succeeded;
    if (!self)
        co_return;

    // A sign-out on the way (a "401") ends the requests of this account.
    if (sameAccount(account)) {
        const QString query = m_clientQuery;
        // Raising the generation makes answers to earlier client requests stale. The light refresh
        // only reads it, so its list gives way to this one and not the other way round.
        const quint64 generation = ++m_clientsGeneration;
        try {
            QList<Models::AdminClient> list = co_await Api::clients(token, query, std::nullopt);
            if (!self)
                co_return;
            // The service answered, so this counts as an arrival even when a newer search keeps
            // the list from being shown.
            anyArrived = true;
            if (sameAccount(account) && generation == m_clientsGeneration) {
                setClients(std::move(list));
                emit clientsSearched(query);
                // Only a full list (asked and still wanted without a search) is cached.
                if (query.isEmpty() && m_clientQuery.isEmpty())
                    m_cacheWriter->schedule(kClientsKey, m_clients);
            }
        } catch (const std::exception &failure) {
            if (!self)
                co_return;
            if (sameAccount(account))
                record(failure);
        }
    }

    // Does not count towards the update: a failure there is silent and leaves the favourites as
    // they were.
    co_await refreshFavorites();
    if (!self)
        co_return;

    if (sameAccount(account)) {
        auto unpaid = fetchUnpaid(token, UnpaidFailure::shown);
        if (co_await std::move(unpaid))
            anyArrived = true;
        if (!self)
            co_return;
    }

    auto stats = loadStatsArrived();
    if (co_await std::move(stats))
        anyArrived = true;
    if (!self)
        co_return;
    // fetchPayments has already announced its new payments; this pass is needed for the unpaid
    // items, which fetchUnpaid does not announce.
    notifyNew();
    if (sameAccount(account))
        updateEnded(anyArrived);
    // Lowered before the light checks, so they do not prolong the loading, and also after a change
    // of account, since this call raised it.
    setLoading(false);

    auto lightChecks = checkMessengersAndComments(self);
    if (!co_await std::move(lightChecks))
        co_return;
    // Launched and not awaited, so the load ends without it. It comes after the statistics because
    // their rows can fill some of the periods without a request.
    Lumera::launch(preloadPopularPeriods(), "preloading payments");
}

// With nothing arrived the time of the last update stays as it was; only the failure is raised.
void Session::updateEnded(bool anyArrived)
{
    if (anyArrived)
        setLastUpdatedAt(Lumera::now());
    else
        setSalesRefreshFailed(true);
}

// Signals only a real change. Places that set several flags, or must signal in any case, assign
// the members directly and emit once themselves.
void Session::setLoadState(bool &member, bool value)
{
    if (member == value)
        return;
    member = value;
    emit loadStatesChanged();
}

QCoro::Task<void> Session::reloadUnpaid()
{
    if (!m_token)
        co_return;
    auto unpaid = fetchUnpaid(*m_token, UnpaidFailure::quiet);
    co_await std::move(unpaid);
}

// Loads the unpaid items for callers that differ only in how a failure is treated: `shown` records
// it, `quiet` drops it, and `quietAnswerClearsError` drops it but clears the error once items
// arrive. Overlapping loads share the newest one's end, and each caller then applies its own rule
// to it.
QCoro::Task<bool> Session::fetchUnpaid(QString token, UnpaidFailure failure)
{
    QPointer<Session> self(this);
    const quint64 account = m_account;
    // An older request is not cancelled here; it runs to its end, and the ticket keeps its answer
    // from being published.
    const auto ticket = m_unpaidLoads.start();
    setLoadState(m_unpaidFailed, false);
    UnpaidEnd end;
    try {
        QList<Models::AdminUnpaidItem> items = co_await Api::unpaid(token, m_recordPool);
        if (self && sameAccount(account) && m_unpaidLoads.isNewest(ticket)) {
            m_unpaidLoaded = true;
            setUnpaid(std::move(items));
            end.arrived = true;
        }
    } catch (const std::exception &error) {
        // Kept as text and not recorded yet: if a newer load has taken over, this failure is
        // replaced by that load's end.
        end.failure = Lumera::describe(error);
    } catch (...) {
    }
    if (self && sameAccount(account)) {
        if (m_unpaidLoads.isNewest(ticket)) {
            if (!end.arrived && !m_unpaidLoaded)
                m_unpaidFailed = true;
            emit loadStatesChanged();
        } else {
            // A newer load took over: its end is this caller's.
            auto newest = m_unpaidLoads.newestEnd();
            end = co_await newest;
        }
    }
    Lumera::NewestLoad<UnpaidEnd>::settle(ticket, end);
    // Checked again because waiting for the newest load gives the Session time to go or the
    // account to change. The ticket is settled before this return, so waiting loads still get
    // their end.
    if (!self || !sameAccount(account))
        co_return false;
    if (end.arrived) {
        // The service answers again: an earlier failure's banner goes.
        if (failure == UnpaidFailure::quietAnswerClearsError)
            setError(std::nullopt);
        co_return true;
    }
    // Only a std::exception leaves a text to show; anything else thrown ends in a plain false.
    if (end.failure && failure == UnpaidFailure::shown)
        record(*end.failure);
    co_return false;
}

QCoro::Task<void> Session::reloadClients()
{
    if (!m_token)
        co_return;
    QPointer<Session> self(this);
    const quint64 account = m_account;
    const QString query = m_clientQuery;
    const quint64 generation = ++m_clientsGeneration;
    setLoading(true);
    try {
        QList<Models::AdminClient> list = co_await Api::clients(*m_token, query, std::nullopt);
        if (!self)
            co_return;
        if (!sameAccount(account) || generation != m_clientsGeneration) {
            // A newer search (or a sign-out) took over.
            setLoading(false);
            co_return;
        }
        setClients(std::move(list));
        emit clientsSearched(query);
        setError(std::nullopt);
        // A search result is never cached as the full list, also when the
        // search text was cleared while the answer was on its way.
        if (!query.isEmpty() || !m_clientQuery.isEmpty()) {
            // A search answer ends here and does not read the favourites again; only a full list
            // goes on to them.
            setLoading(false);
            co_return;
        }
        m_cacheWriter->schedule(kClientsKey, m_clients);
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        // A failure of a replaced search is not shown, as the newer request reports for itself.
        if (sameAccount(account) && generation == m_clientsGeneration)
            record(failure);
        setLoading(false);
        co_return;
    }
    co_await refreshFavorites();
    if (!self)
        co_return;
    setLoading(false);
}

// Asks the service for the tagged clients without any search text, so favourites missing from the
// list shown are found too. A failure keeps the previous set.
QCoro::Task<void> Session::refreshFavorites()
{
    if (!m_token)
        co_return;
    QPointer<Session> self(this);
    const quint64 account = m_account;
    try {
        const QList<Models::AdminClient> list = co_await Api::clients(*m_token, std::nullopt, kFavoriteTag);
        if (!self || !sameAccount(account))
            co_return;
        QSet<QString> ids;
        for (const Models::AdminClient &c : list)
            ids.insert(c.id);
        setFavoriteIds(std::move(ids));
    } catch (...) {
    }
}

// Turns the favourite tag of a client on or off. The change shows only after the write went
// through, so nothing has to be put back when it fails.
QCoro::Task<void> Session::toggleFavorite(QString clientId)
{
    if (!m_token)
        co_return;
    if (m_favoriteWrites.contains(clientId)) {
        Api::recheckWrites(); // a press while the last one is unknown checks it now
        co_return;
    }
    QPointer<Session> self(this);
    const SessionCall call(this);
    const QString token = *m_token;
    // The direction is fixed at the press; the write, its check and the update below all follow
    // it, even if the set is reloaded meanwhile.
    const bool wasFavorite = m_favoriteIds.contains(clientId);
    m_favoriteWrites.insert(clientId);
    // An answer that never came is checked by reading the client's tags.
    auto writing = checkedWrite(wasFavorite ? Api::removeClientTag(clientId, kFavoriteTag, token)
                                            : Api::addClientTag(clientId, kFavoriteTag, token),
                                [clientId, wasFavorite, token] { return favoriteIs(clientId, !wasFavorite, token); });
    const Api::WriteResult result = co_await std::move(writing);
    // While the id is in the set a press for it sends no write, so it is taken out after a failure
    // and after a change of account too, not only on success.
    if (self)
        m_favoriteWrites.remove(clientId);
    if (!call.holds() || !result.sent)
        co_return;

    // Starts from the set as it is now, not as it was before the wait, so changes made meanwhile
    // are kept.
    QSet<QString> ids = m_favoriteIds;
    if (wasFavorite)
        ids.remove(clientId);
    else
        ids.insert(clientId);
    setFavoriteIds(std::move(ids));

    const auto at = std::find_if(m_clients.cbegin(), m_clients.cend(),
                                 [&](const Models::AdminClient &c) { return c.id == clientId; });
    // The client may be outside the list shown, for example during a search; then only the set of
    // ids changes.
    if (at == m_clients.cend())
        co_return;
    QList<Models::AdminClient> clients = m_clients;
    // The iterator belongs to m_clients, so its distance from the start is used as an index into
    // the copy: the third client gives 2. Writing through the copy detaches it and leaves
    // m_clients untouched until setClients.
    Models::AdminClient &client = clients[at - m_clients.cbegin()];
    QStringList tags = client.tags.value_or(QStringList());
    if (wasFavorite)
        tags.removeAll(kFavoriteTag);
    else if (!tags.contains(kFavoriteTag))
        tags.append(kFavoriteTag);
    client.tags = tags;
    setClients(std::move(clients));
}

// Tells checkedWrite whether the service holds the wanted state. After a removal `favorite` is
// false: tags without the favourite one give false == false, so the write counts as done.
QCoro::Task<bool> Session::favoriteIs(QString clientId, bool favorite, QString token)
{
    std::optional<Api::ClientBundle> client;
    try {
        client = co_await Api::clientBundle(clientId, token);
    } catch (...) {
        // The code relies on this call leaving by an exception, since the line after the block
        // dereferences `client`, which is empty here.
        Api::checkUnanswered();
    }
    co_return client->tags.contains(kFavoriteTag) == favorite;
}

QCoro::Task<void> Session::refreshSalesNow()
{
    // The running flag keeps a second press from starting another pair of requests.
    if (!m_token || !isStaff() || m_salesRefreshing)
        co_return;
    const SessionCall call(this);
    const QString token = *m_token;
    setSalesRefreshing(true);
    // Both start here (tasks run until their first wait), then are awaited in order.
    QCoro::Task<LoadEnd> payments = reloadPaymentsEnding(true);
    QCoro::Task<bool> unpaid = fetchUnpaid(token, UnpaidFailure::quiet);
    const LoadEnd paymentsEnd = co_await std::move(payments);
    const bool unpaidArrived = co_await std::move(unpaid);
    // Only the Session itself is tested: after a change of account the refreshing flag still has
    // to be lowered below.
    if (!call.self)
        co_return;
    // Only an update that happened is "обновлено": when neither list came,
    // the caption keeps the last real time and the failure is shown instead.
    // A payments load whose period was left meanwhile reports nothing (the
    // reload of the period chosen reports for itself).
    const bool updated = paymentsEnd == LoadEnd::succeeded || unpaidArrived;
    if (updated && call.holds())
        setLastUpdatedAt(Lumera::now());
    // Example: a superseded payments load together with failed unpaid items gives neither an
    // update nor a failure, while failed payments with unpaid items arrived count as an update.
    setSalesRefreshFailed(!updated && paymentsEnd == LoadEnd::failed && call.holds());
    setSalesRefreshing(false);
    if (call.holds())
        Lumera::launch(loadStats(), "loading statistics");
}

// --- Student ----------------------------------------------------------------

QCoro::Task<void> Session::loadClientDashboard()
{
    // Loads the student's side in order: avatar, courses, dashboard. The account is checked after
    // each wait, so an answer for a previous account is not shown.
    if (!m_token)
        co_return;
    const SessionCall call(this);
    const QString token = *m_token;
    const QString userId = m_userId;
    // Courses already on hand stay visible without a loading state; it is raised only when there
    // is nothing to show.
    setLoading(m_clientCourses.isEmpty());
    setError(std::nullopt);

    const std::optional<QString> avatar = co_await Api::myAvatarUrl(token);
    if (!call.goesOn([this] { setLoading(false); }))
        co_return;
    if (avatar) {
        setAvatarUrl(*avatar);
        // Written to the settings as well, so the address outlives this run of the program.
        QSettings().setValue(QStringLiteral("mac_avatar"), *avatar);
    }

    try {
        QList<Models::ClientCourse> courses = co_await Api::clientCourses(userId, token);
        if (!call.self)
            co_return;
        // An account change does not return here, because the loading flag is still to be lowered
        // after the block.
        if (call.holds()) {
            setClientCourses(std::move(courses));
            setClientCoursesAnswer(CoursesAnswer::answered);
            m_cacheWriter->schedule(QStringLiteral("clientCourses"), m_clientCourses);
        }
    } catch (...) {
        if (!call.self)
            co_return;
        // The courses held so far stay; only the answer's state tells that the reload failed.
        if (call.holds())
            setClientCoursesAnswer(CoursesAnswer::failed);
    }
    // Loading ends with the courses; the dashboard fills in afterwards.
    setLoading(false);
    if (!call.holds())
        co_return;

    try {
        Models::ClientDashboard dashboard = co_await Api::clientDashboard(userId, token);
        if (!call.holds())
            co_return;
        setClientDashboard(std::move(dashboard));
    } catch (...) {
        if (!call.holds())
            co_return;
        // Unlike the courses, an old dashboard is not kept after a failure.
        setClientDashboard(std::nullopt);
    }
}

// --- Statistics -------------------------------------------------------------

QTimeZone Session::msk()
{
    return Lumera::Msk::zone();
}

TimeWindow Session::dayBounds(const QDateTime &moment)
{
    return Lumera::Msk::dayBounds(moment);
}

SumCount Session::sumCount(const TimeWindow &window) const
{
    // The leading :: is needed: inside the class the plain name finds this one-argument member and
    // hides the free function. The sums come from m_statsPayments, so they do not depend on the
    // period chosen for the feed.
    return ::sumCount(m_statsPayments, window);
}

int Session::daysInMonth() const
{
    return SalesStats::daysInMonth(Lumera::now());
}

SumCount Session::stat90() const
{
    return sumCount(SalesStats::last90(Lumera::now()));
}

SumCount Session::stat30() const
{
    return sumCount(SalesStats::last30(Lumera::now()));
}

SumCount Session::statMonth() const
{
    return sumCount(SalesStats::month(Lumera::now()));
}

SumCount Session::statYesterday() const
{
    return sumCount(SalesStats::yesterday(Lumera::now()));
}

SumCount Session::statPrevMonthMTD() const
{
    return sumCount(SalesStats::prevMonthMTD(Lumera::now()));
}

double Session::forecastMonth() const
{
    // One reading of the clock serves both the month's window and the forecast. With two, a call
    // at the last instant of January could take January's sum and project it as February's.
    const QDateTime now = Lumera::now();
    return SalesStats::forecastMonth(sumCount(SalesStats::month(now)).sum, now);
}

double Session::forecastYear() const
{
    const QDateTime now = Lumera::now();
    return SalesStats::forecastYear(sumCount(SalesStats::month(now)).sum, now);
}

double Session::avgCountPerDay() const
{
    const QDateTime now = Lumera::now();
    return SalesStats::avgCountPerDay(sumCount(SalesStats::month(now)).count, now);
}

QString Session::prevMonthMTDLabel() const
{
    return SalesStats::prevMonthMTDLabel(Lumera::now());
}

QList<Models::AdminPayment> Session::todayPayments() const
{
    // Reads the feed's list, m_payments, whereas the sums above read m_statsPayments.
    return SalesStats::todayPayments(m_payments, Lumera::now());
}

QCoro::Task<void> Session::loadStats()
{
    auto loading = loadStatsArrived();
    co_await std::move(loading);
}

// Loads the payments behind the sums, then the bonus figures, and returns whether the payments
// arrived; the bonus figures do not affect that result.
QCoro::Task<bool> Session::loadStatsArrived()
{
    if (!m_token)
        co_return false;
    QPointer<Session> self(this);
    const quint64 account = m_account;
    const auto ticket = m_statsLoads.start();
    setLoadState(m_statsFailed, false);
    const DayRange days = SalesStats::statsRequestDays(Lumera::now());
    bool arrived = false;
    try {
        auto loading = Api::payments(*m_token, days.from, days.to, Api::Cancellation(), m_recordPool);
        const QList<Models::AdminPayment> list = co_await loading;
        if (self && sameAccount(account) && m_statsLoads.isNewest(ticket)) {
            // The whole list is kept with its days and time of reading, because
            // preloadPopularPeriods makes feed entries from it. The sums take only the rows that
            // SalesStats::successful returns.
            m_statsCover = FeedCover{days, list, Lumera::now()};
            setStatsPayments(SalesStats::successful(list));
            arrived = true;
        }
    } catch (...) {
    }
    // Runs whether or not the payments arrived. Its waits give a newer load time to start, so the
    // account and the ticket are looked at again below.
    if (self)
        co_await loadBonusStats();
    if (self && sameAccount(account)) {
        if (m_statsLoads.isNewest(ticket)) {
            if (!arrived && !m_statsLoaded)
                m_statsFailed = true;
            emit loadStatesChanged();
        } else {
            // A newer load took over: its end is this caller's.
            auto newest = m_statsLoads.newestEnd(false);
            arrived = co_await newest;
        }
    }
    Lumera::NewestLoad<bool>::settle(ticket, arrived);
    co_return arrived;
}

QCoro::Task<void> Session::loadBonusStats()
{
    if (!m_token)
        co_return;
    QPointer<Session> self(this);
    const quint64 account = m_account;
    // Only the newest bonus load publishes its figures and how they ended.
    const quint64 generation = ++m_bonusGeneration;
    if (m_bonusTodayFailed || m_bonusMonthFailed) {
        // Both flags are lowered directly so that one signal covers the two.
        m_bonusTodayFailed = false;
        m_bonusMonthFailed = false;
        emit loadStatesChanged();
    }
    const QDateTime now = Lumera::now();
    // Both requests start before the first is awaited and so run side by side, with their days
    // taken from the same moment.
    QCoro::Task<std::optional<Api::BonusStats>> today = bonusOrNothing(*m_token, SalesStats::bonusTodayDays(now));
    QCoro::Task<std::optional<Api::BonusStats>> month = bonusOrNothing(*m_token, SalesStats::bonusMonthDays(now));
    const std::optional<Api::BonusStats> todayStats = co_await std::move(today);
    const std::optional<Api::BonusStats> monthStats = co_await std::move(month);
    if (!self || !sameAccount(account) || generation != m_bonusGeneration)
        co_return;
    // Each half stands alone: if today's figures fail and the month's arrive, the month is shown,
    // and today is marked failed only if it never loaded before.
    if (todayStats)
        setBonusToday(*todayStats);
    else if (!m_bonusTodayLoaded)
        m_bonusTodayFailed = true;
    if (monthStats)
        setBonusMonth(*monthStats);
    else if (!m_bonusMonthLoaded)
        m_bonusMonthFailed = true;
    emit loadStatesChanged();
}

QCoro::Task<void> Session::loadFunnel()
{
    if (!m_token)
        co_return;
    QPointer<Session> self(this);
    const quint64 account = m_account;
    // Only the latest load shows its answer (a slow answer for an earlier
    // period never replaces the one asked for last) and ends the loading.
    const quint64 generation = ++m_funnelGeneration;
    setLoading(true);
    try {
        Models::FunnelData funnel = co_await Api::salesFunnel(m_funnelPeriod, QStringLiteral("7"), *m_token);
        if (!self)
            co_return;
        // The loading flag stays up here: the newer load is still running and lowers it at its own
        // end.
        if (generation != m_funnelGeneration)
            co_return;
        // After a change of account nothing is shown, but the flag is still lowered below, as this
        // is the latest load.
        if (sameAccount(account)) {
            setFunnel(std::move(funnel));
            setError(std::nullopt);
        }
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        if (generation != m_funnelGeneration)
            co_return;
        if (sameAccount(account))
            record(failure);
    }
    setLoading(false);
}
