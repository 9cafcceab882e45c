#pragma once

// The application's one store of the signed-in state and the loaded data.
// Lives on the GUI thread for the whole process; screens read its members and
// follow the change signal of each published one. Every assignment through a
// setter emits, also one of an equal value.

#include "api/Learning.h"
#include "api/Sales.h"
#include "api/WriteCheck.h"
#include "api/InboxSSE.h"
#include "records/ChatThread.h"
#include "records/Client.h"
#include "records/Funnel.h"
#include "records/Payment.h"
#include "records/RecordPool.h"
#include "records/Student.h"
#include "records/Unpaid.h"
#include "shell/NewItems.h"
#include "shell/NewestLoad.h"
#include "shell/Roles.h"
#include "shell/SalesPeriods.h"
#include "shell/SessionTypes.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class CacheWriter;

class Session : public QObject {
    Q_OBJECT
public:
    // The eight sales periods; the default is thisMonth.
    using Period = SalesPeriod;

    // One cached payments list of a period and when it was fetched.
    struct PaymentsCacheEntry {
        QList<Models::AdminPayment> payments;
        QDateTime fetchedAt;
    };

    // Restores the token (moving one left in the user defaults into the
    // keychain) and the identity from the user defaults, and starts reading
    // the cached clients, favourites, threads and courses on a worker: they
    // arrive like any load (see restoringCaches()). Makes no request.
    explicit Session(QObject *parent = nullptr);
    ~Session() override;

    // --- The disk caches read at start. ---
    // The files of the cached lists (empty paths without a cache folder).
    struct CacheFiles {
        QString clients;
        QString threads;
        QString clientCourses;
    };
    // The cached lists; each absent when its file is missing or does not read.
    struct CachedLists {
        std::optional<QList<Models::AdminClient>> clients;
        QSet<QString> favoriteIds; // of the clients
        std::optional<QList<Models::AdminChatThread>> threads;
        std::optional<QList<Models::ClientCourse>> clientCourses;
    };
    // Reads and maps the files; runs on a worker thread. A file that exists
    // but does not read is reported in the log once and left as it is.
    static CachedLists readCaches(const CacheFiles &files);
    // What a Session built from now on reads its caches with; an empty one
    // restores readCaches (tests hold the read back with it).
    using CacheReader = std::function<CachedLists(const CacheFiles &)>;
    static void setCacheReader(CacheReader reader);
    // The start's cache read is still on its way. When it lands, a list that
    // has been set since the read began (a load, a sign-out) is kept and the
    // cached one dropped; a sign-out drops all of it. cachesRestored() follows.
    bool restoringCaches() const { return m_cacheRestore != nullptr; }
    // Whose cached lists this session may show and writes: the service, the
    // school and the user signed in; empty while nobody is. A restored list
    // is used only when the account that wrote it is the one signed in when
    // the read lands; any other is dropped before anything shows it.
    QString cacheOwner() const;
    static QString cacheOwnerFor(const QString &userId);

    // Signs in; never fails outward (a failure lands in error()). On success
    // stores the identity and runs the start-up loading before `loading` ends.
    QCoro::Task<void> login(QString email, QString password);
    // Stops the stream and the refresh loop, clears the identity and the
    // loaded data, deletes the stored token and identity keys. Caches stay.
    void logout();
    // Records a loader failure: its text goes to error(); a text containing
    // "401", or a failure of an answer of 401 whatever its words, signs the
    // user out, which clears error() again.
    void record(const std::exception &failure);
    void record(const QString &text);

    bool isSignedIn() const { return m_token.has_value(); }
    // Changes at every sign-out: a load started for another account drops its answer.
    quint64 account() const { return m_account; }
    bool isStaff() const { return isStaffRole(m_role); }

    // The loading that follows sign-in (staff: full load and refresh loop;
    // student: the dashboard), also run by the start-up task. The store
    // installs it itself; tests may replace it (an empty one does nothing).
    using StartupLoader = std::function<QCoro::Task<void>()>;
    void setStartupLoader(StartupLoader loader) { m_startupLoader = std::move(loader); }
    QCoro::Task<void> startupLoading();

    // --- Loaders. Each ends at once, changing nothing, without a token; none
    // throws. Answers that arrive after a sign-out are dropped. ---

    // The selected period's payments. A cached list is shown at once; one
    // younger than 30 seconds ends the reload there unless forced. Only the
    // latest reload publishes, and only while the period is unchanged.
    QCoro::Task<void> reloadPayments(bool force);
    // The same reload, telling how it ended (one replaced: how the newest ended).
    enum class LoadEnd { succeeded, failed, superseded };
    QCoro::Task<LoadEnd> reloadPaymentsEnding(bool force);
    // Caches today, 7, 30 and 90 days (those not cached yet), one at a time.
    // A period whose days the last statistics load covered (it reads from 90
    // days back to today) takes its list from that load's rows, unasked.
    QCoro::Task<void> preloadPopularPeriods();
    // "from|to" of the selected period's Moscow days.
    QString currentPaymentsKey() const;

    // Staff: payments, clients, favourites, unpaid items, statistics, the
    // new-item pass, then the messenger check, the comments and the preload.
    QCoro::Task<void> load();
    QCoro::Task<void> reloadUnpaid();
    // The client list for the current search text; the full list (empty
    // search) is also written to the disk cache.
    QCoro::Task<void> reloadClients();
    QCoro::Task<void> refreshFavorites();
    // Tags the client "избранное" or removes the tag; changes nothing locally
    // before the service agreed. An answer that never came is checked by
    // reading the client; a press meanwhile sends nothing.
    QCoro::Task<void> toggleFavorite(QString clientId);
    // Payments (forced) and unpaid items side by side; one run at a time, staff only.
    QCoro::Task<void> refreshSalesNow();
    // Student: avatar, courses, dashboard.
    QCoro::Task<void> loadClientDashboard();

    // --- Sales statistics in Moscow time, computed on every read from
    // statsPayments() and the current moment. ---
    static QTimeZone msk();
    static TimeWindow dayBounds(const QDateTime &moment);
    SumCount sumCount(const TimeWindow &window) const;
    int daysInMonth() const;
    SumCount stat90() const;
    SumCount stat30() const;
    SumCount statMonth() const;
    SumCount statYesterday() const;
    SumCount statPrevMonthMTD() const;
    double forecastMonth() const;
    double forecastYear() const;
    double avgCountPerDay() const;
    QString prevMonthMTDLabel() const;
    // Successful payments of the selected period's list stamped today or later.
    QList<Models::AdminPayment> todayPayments() const;
    // The successful payments of the last 90 days, then the bonus figures.
    QCoro::Task<void> loadStats();
    QCoro::Task<void> loadBonusStats();
    QCoro::Task<void> loadFunnel();

    // --- The refresh loop and the inbox event stream (staff). ---
    // Replaces the running loop; with a token also (re)starts the stream.
    void startAutoRefresh();
    // One tick of the loop (1 for the first, a minute after the start).
    QCoro::Task<void> refreshLight(qint64 tick);
    void setRefreshIntervalMs(int ms) { m_refreshIntervalMs = ms; } // tests

    // --- Inbox dialogs and lesson comments. ---
    QCoro::Task<void> loadThreads();
    QCoro::Task<void> hideThread(QString threadId);
    QCoro::Task<void> unhideThread(QString threadId);
    // Starts the mark and a thread reload; returns at once.
    void markThreadRead(const QString &threadId);
    QCoro::Task<void> loadECComments();
    QCoro::Task<void> ecMarkRead(QString commentId, bool read);
    // Throws (Api::ApiError "Нет токена" when signed out, else the call's failure).
    QCoro::Task<void> ecReply(QString threadId, QString parentId, QString text);
    // After a reply whose answer never came: whether the thread now holds it.
    static QCoro::Task<bool> findReply(Api::WriteCopy copy, QString threadId, QString parentId, QString text,
                                       QString token, QDateTime startedAt);

    // --- New-item notifications and the launcher badge. ---
    // New payments and leads since the last pass (at most five of each).
    void notifyNew();
    QCoro::Task<void> checkMessengers();
    void notifyNewComments();
    int ecUnreadCount() const;
    int chatsUnreadCount() const;
    void updateDockBadge();
    // Where notifications go; by default the desktop through Notifier (tests
    // collect them instead).
    using NoteSink = std::function<void(const NewItems::Note &)>;
    void setNoteSink(NoteSink sink) { m_noteSink = std::move(sink); }

    // 1-44, in declaration order.
    const std::optional<QString> &token() const { return m_token; }
    const QString &role() const { return m_role; }
    const QString &userId() const { return m_userId; }
    const QString &userName() const { return m_userName; }
    const QList<Models::AdminPayment> &payments() const { return m_payments; }
    const QList<Models::AdminClient> &clients() const { return m_clients; }
    const QSet<QString> &favoriteIds() const { return m_favoriteIds; }
    const QList<Models::AdminUnpaidItem> &unpaid() const { return m_unpaid; }
    const QList<Models::AdminChatThread> &threads() const { return m_threads; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QDateTime> &lastUpdatedAt() const { return m_lastUpdatedAt; }
    Period period() const { return m_period; }
    const QHash<QString, PaymentsCacheEntry> &paymentsCache() const { return m_paymentsCache; }
    const std::optional<Api::Cancellation> &paymentsLoadTask() const { return m_paymentsLoad; }
    bool paymentsLoading() const { return m_paymentsLoading; }
    const QString &clientQuery() const { return m_clientQuery; }
    const std::optional<Models::FunnelData> &funnel() const { return m_funnel; }
    const QString &funnelPeriod() const { return m_funnelPeriod; }
    const std::optional<QString> &selectedThreadId() const { return m_selectedThreadId; }
    const std::optional<QString> &pendingOpenThreadId() const { return m_pendingOpenThreadId; }
    const std::optional<Models::AdminClient> &openClient() const { return m_openClient; }
    bool showHidden() const { return m_showHidden; }
    const QSet<QString> &seenPaymentIds() const { return m_seenPaymentIds; }
    const QSet<QString> &seenLeadIds() const { return m_seenLeadIds; }
    bool didSeed() const { return m_didSeed; }
    // The leads' own seed flag (didSeed() is the payments'): leads are first
    // seeded by the first pass after the unpaid items have loaded.
    bool didSeedLeads() const { return m_didSeedLeads; }
    const std::optional<TaskHandle> &pollTask() const { return m_pollTask; }
    const QList<Api::ECComment> &ecItems() const { return m_ecItems; }
    bool ecTriageEnabled() const { return m_ecTriageEnabled; }
    bool ecLoading() const { return m_ecLoading; }
    const QSet<QString> &seenECIds() const { return m_seenECIds; }
    bool didSeedEC() const { return m_didSeedEC; }
    const QHash<QString, QDateTime> &seenThreadStamps() const { return m_seenThreadStamps; }
    bool didSeedThreads() const { return m_didSeedThreads; }
    const QList<Models::AdminPayment> &statsPayments() const { return m_statsPayments; }
    // The statistics list has arrived for the account signed in: before
    // that, every figure made from it is not known (rather than 0).
    bool statsLoaded() const { return m_statsLoaded; }
    // What the sales figures of this account show before their first list:
    // loading while none has arrived and no load has ended without one;
    // failed once a load ended without it, until a later load starts.
    bool statsFailed() const { return m_statsFailed; }
    // A list shown counts as loaded (one set from elsewhere too).
    bool paymentsLoaded() const { return m_paymentsLoaded || !m_payments.isEmpty(); }
    bool paymentsFailed() const { return m_paymentsFailed; }
    bool unpaidLoaded() const { return m_unpaidLoaded || !m_unpaid.isEmpty(); }
    bool unpaidFailed() const { return m_unpaidFailed; }
    const Api::BonusStats &bonusToday() const { return m_bonusToday; }
    const Api::BonusStats &bonusMonth() const { return m_bonusMonth; }
    // Each bonus figure as its own request left it, like the statistics:
    // arrived for this account; failed once the newest bonus load ended
    // without it and none had arrived, until a later bonus load starts.
    bool bonusTodayLoaded() const { return m_bonusTodayLoaded; }
    bool bonusTodayFailed() const { return m_bonusTodayFailed; }
    bool bonusMonthLoaded() const { return m_bonusMonthLoaded; }
    bool bonusMonthFailed() const { return m_bonusMonthFailed; }
    const std::optional<Models::ClientDashboard> &clientDashboard() const { return m_clientDashboard; }
    const std::optional<QString> &avatarUrl() const { return m_avatarUrl; }
    const QList<Models::ClientCourse> &clientCourses() const { return m_clientCourses; }
    // Whether the student's course list has answered since start: not yet,
    // with a list (maybe empty), or with a failure (the cached list stays).
    enum class CoursesAnswer { none, answered, failed };
    CoursesAnswer clientCoursesAnswer() const { return m_clientCoursesAnswer; }
    Inbox::InboxSSE &inboxSSE() const { return *m_inboxSSE; }
    // The writer of the disk caches: lists handed to it are written off the
    // GUI thread, coalesced; a sign-out drops what has not been written yet.
    CacheWriter &cacheWriter() const { return *m_cacheWriter; }
    bool sseConnected() const { return m_sseConnected; }
    qint64 inboxTick() const { return m_inboxTick; }
    bool salesRefreshing() const { return m_salesRefreshing; }
    // The last quick sales refresh got no answer from either of its loads
    // (lastUpdatedAt then keeps the time of the last real update).
    bool salesRefreshFailed() const { return m_salesRefreshFailed; }

    // Published members emit their signal on every assignment.
    void setToken(std::optional<QString> v) { assign(m_token, std::move(v), &Session::tokenChanged); }
    void setRole(QString v) { assign(m_role, std::move(v), &Session::roleChanged); }
    void setUserId(QString v) { assign(m_userId, std::move(v), &Session::userIdChanged); }
    void setUserName(QString v) { assign(m_userName, std::move(v), &Session::userNameChanged); }
    void setPayments(QList<Models::AdminPayment> v) { assign(m_payments, std::move(v), &Session::paymentsChanged); }
    void setClients(QList<Models::AdminClient> v)
    {
        ++m_clientsSet;
        assign(m_clients, std::move(v), &Session::clientsChanged);
    }
    void setFavoriteIds(QSet<QString> v)
    {
        ++m_favoritesSet;
        assign(m_favoriteIds, std::move(v), &Session::favoriteIdsChanged);
    }
    void setUnpaid(QList<Models::AdminUnpaidItem> v) { assign(m_unpaid, std::move(v), &Session::unpaidChanged); }
    void setThreads(QList<Models::AdminChatThread> v)
    {
        ++m_threadsSet;
        assign(m_threads, std::move(v), &Session::threadsChanged);
    }
    void setLoading(bool v) { assign(m_loading, v, &Session::loadingChanged); }
    void setError(std::optional<QString> v) { assign(m_error, std::move(v), &Session::errorChanged); }
    void setLastUpdatedAt(std::optional<QDateTime> v)
    {
        // A later update makes an earlier failed refresh old news.
        if (v && m_salesRefreshFailed)
            setSalesRefreshFailed(false);
        assign(m_lastUpdatedAt, std::move(v), &Session::lastUpdatedAtChanged);
    }
    void setPeriod(Period v) { assign(m_period, v, &Session::periodChanged); }
    void setPaymentsLoading(bool v) { assign(m_paymentsLoading, v, &Session::paymentsLoadingChanged); }
    void setClientQuery(QString v) { assign(m_clientQuery, std::move(v), &Session::clientQueryChanged); }
    void setFunnel(std::optional<Models::FunnelData> v) { assign(m_funnel, std::move(v), &Session::funnelChanged); }
    void setFunnelPeriod(QString v) { assign(m_funnelPeriod, std::move(v), &Session::funnelPeriodChanged); }
    void setSelectedThreadId(std::optional<QString> v) { assign(m_selectedThreadId, std::move(v), &Session::selectedThreadIdChanged); }
    void setPendingOpenThreadId(std::optional<QString> v) { assign(m_pendingOpenThreadId, std::move(v), &Session::pendingOpenThreadIdChanged); }
    void setOpenClient(std::optional<Models::AdminClient> v) { assign(m_openClient, std::move(v), &Session::openClientChanged); }
    void setShowHidden(bool v) { assign(m_showHidden, v, &Session::showHiddenChanged); }
    void setEcItems(QList<Api::ECComment> v) { assign(m_ecItems, std::move(v), &Session::ecItemsChanged); }
    void setEcTriageEnabled(bool v) { assign(m_ecTriageEnabled, v, &Session::ecTriageEnabledChanged); }
    void setEcLoading(bool v) { assign(m_ecLoading, v, &Session::ecLoadingChanged); }
    // A list set is a list that arrived (statsLoaded() turns true).
    void setStatsPayments(QList<Models::AdminPayment> v)
    {
        m_statsLoaded = true;
        m_statsFailed = false;
        assign(m_statsPayments, std::move(v), &Session::statsPaymentsChanged);
    }
    // A figure set is a figure that arrived.
    void setBonusToday(Api::BonusStats v)
    {
        m_bonusTodayLoaded = true;
        m_bonusTodayFailed = false;
        assign(m_bonusToday, v, &Session::bonusTodayChanged);
    }
    void setBonusMonth(Api::BonusStats v)
    {
        m_bonusMonthLoaded = true;
        m_bonusMonthFailed = false;
        assign(m_bonusMonth, v, &Session::bonusMonthChanged);
    }
    void setClientDashboard(std::optional<Models::ClientDashboard> v) { assign(m_clientDashboard, std::move(v), &Session::clientDashboardChanged); }
    void setAvatarUrl(std::optional<QString> v) { assign(m_avatarUrl, std::move(v), &Session::avatarUrlChanged); }
    void setClientCourses(QList<Models::ClientCourse> v)
    {
        ++m_clientCoursesSet;
        assign(m_clientCourses, std::move(v), &Session::clientCoursesChanged);
    }
    void setClientCoursesAnswer(CoursesAnswer v) { assign(m_clientCoursesAnswer, v, &Session::clientCoursesChanged); }
    void setSseConnected(bool v) { assign(m_sseConnected, v, &Session::sseConnectedChanged); }
    void setInboxTick(qint64 v) { assign(m_inboxTick, v, &Session::inboxTickChanged); }
    void setSalesRefreshing(bool v) { assign(m_salesRefreshing, v, &Session::salesRefreshingChanged); }
    void setSalesRefreshFailed(bool v) { assign(m_salesRefreshFailed, v, &Session::salesRefreshFailedChanged); }

    // Plain state of the store's own operations (no signals).
    QHash<QString, PaymentsCacheEntry> &paymentsCacheRef() { return m_paymentsCache; }
    void setPaymentsLoadTask(std::optional<Api::Cancellation> v) { m_paymentsLoad = std::move(v); }
    void setSeenPaymentIds(QSet<QString> v) { m_seenPaymentIds = std::move(v); }
    void setSeenLeadIds(QSet<QString> v) { m_seenLeadIds = std::move(v); }
    void setDidSeed(bool v) { m_didSeed = v; }
    void setPollTask(std::optional<TaskHandle> v) { m_pollTask = std::move(v); }
    void setSeenECIds(QSet<QString> v) { m_seenECIds = std::move(v); }
    void setDidSeedEC(bool v) { m_didSeedEC = v; }
    void setSeenThreadStamps(QHash<QString, QDateTime> v) { m_seenThreadStamps = std::move(v); }
    void setDidSeedThreads(bool v) { m_didSeedThreads = v; }

signals:
    void tokenChanged();
    void roleChanged();
    void userIdChanged();
    void userNameChanged();
    void paymentsChanged();
    void clientsChanged();
    // A list of clients searched with `search` ("" for the whole list) came
    // from the server and now stands in `clients`.
    void clientsSearched(const QString &search);
    void favoriteIdsChanged();
    void unpaidChanged();
    void threadsChanged();
    void loadingChanged();
    void errorChanged();
    void lastUpdatedAtChanged();
    void periodChanged();
    void paymentsLoadingChanged();
    void clientQueryChanged();
    void funnelChanged();
    void funnelPeriodChanged();
    void selectedThreadIdChanged();
    void pendingOpenThreadIdChanged();
    void openClientChanged();
    void showHiddenChanged();
    void ecItemsChanged();
    void ecTriageEnabledChanged();
    void ecLoadingChanged();
    void statsPaymentsChanged();
    void bonusTodayChanged();
    void bonusMonthChanged();
    void clientDashboardChanged();
    void avatarUrlChanged();
    void clientCoursesChanged();
    void sseConnectedChanged();
    void inboxTickChanged();
    void salesRefreshingChanged();
    void salesRefreshFailedChanged();
    // A load of the payments, the unpaid items, the statistics or the bonus
    // figures started or ended, or what has loaded of them changed (the
    // *Loaded and *Failed members).
    void loadStatesChanged();
    // The start's cache read has landed (or been dropped).
    void cachesRestored();

private:
    enum class UnpaidFailure { shown, quiet, quietAnswerClearsError };
    // True when the list arrived. A load overtaken by a newer one tells how
    // the newest ended, once it has (the list shown is then that one's).
    QCoro::Task<bool> fetchUnpaid(QString token, UnpaidFailure failure);
    struct UnpaidEnd {
        bool arrived = false;
        std::optional<QString> failure; // the failure's text, when the request failed
    };
    QCoro::Task<LoadEnd> fetchPayments(QString token, Period period, DayRange range, QString key);
    // The statistics; true when the 90-day list arrived (for an overtaken
    // load: to the newest).
    QCoro::Task<bool> loadStatsArrived();
    // The light checks of a refresh; true when at least one of their lists arrived.
    QCoro::Task<bool> checkMessengersArrived();
    QCoro::Task<bool> loadECCommentsArrived();
    // Ends an update (full load or refresh tick): only one that received at
    // least one list counts as "обновлено"; otherwise the caption keeps its
    // time and the failure shows.
    void updateEnded(bool anyArrived);
    void setLoadState(bool &member, bool value);
    QCoro::Task<void> changeThreadHidden(QString threadId, bool hide);
    // A write of this session through the write check: while its outcome is
    // unknown the session's note says it is being checked; a failure is
    // recorded. Awaited by a call that then sees whether it still holds.
    QCoro::Task<Api::WriteResult> checkedWrite(QCoro::Task<void> write, std::function<QCoro::Task<bool>()> verify);
    // The checks after a hide, a favourite or a read mark whose answer never
    // came: whether the service holds the state asked for.
    static QCoro::Task<bool> threadHiddenIs(QString threadId, bool hidden, QString token);
    static QCoro::Task<bool> favoriteIs(QString clientId, bool favorite, QString token);
    static QCoro::Task<bool> commentReadIs(QPointer<Session> self, QString commentId, bool read);
    template<typename T>
    void assign(T &member, T value, void (Session::*changed)())
    {
        member = std::move(value);
        emit(this->*changed)();
    }

    std::optional<QString> m_token;
    QString m_role;
    QString m_userId;
    QString m_userName;
    QList<Models::AdminPayment> m_payments;
    QList<Models::AdminClient> m_clients;
    QSet<QString> m_favoriteIds;
    QSet<QString> m_favoriteWrites; // clients whose heart is being written
    QList<Models::AdminUnpaidItem> m_unpaid;
    QList<Models::AdminChatThread> m_threads;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<QDateTime> m_lastUpdatedAt;
    Period m_period = Period::thisMonth;
    QHash<QString, PaymentsCacheEntry> m_paymentsCache;
    // Shared by the payments of every period, the unpaid items and the
    // dialogs of the account signed in.
    std::shared_ptr<Records::RecordPool> m_recordPool = std::make_shared<Records::RecordPool>();
    std::optional<Api::Cancellation> m_paymentsLoad; // the load in flight
    bool m_paymentsLoading = false;
    QString m_clientQuery;
    std::optional<Models::FunnelData> m_funnel;
    QString m_funnelPeriod = QStringLiteral("7d");
    std::optional<QString> m_selectedThreadId;
    std::optional<QString> m_pendingOpenThreadId;
    std::optional<Models::AdminClient> m_openClient;
    bool m_showHidden = false;
    QSet<QString> m_seenPaymentIds;
    QSet<QString> m_seenLeadIds;
    bool m_didSeed = false;
    std::optional<TaskHandle> m_pollTask;
    QList<Api::ECComment> m_ecItems;
    bool m_ecTriageEnabled = false;
    bool m_ecLoading = false;
    QSet<QString> m_seenECIds;
    bool m_didSeedEC = false;
    QHash<QString, QDateTime> m_seenThreadStamps;
    bool m_didSeedThreads = false;
    QList<Models::AdminPayment> m_statsPayments;
    // The feed as the last statistics load received it (every status), its
    // days and when it came: the periods inside those days are served from it.
    struct FeedCover {
        DayRange days;
        QList<Models::AdminPayment> payments;
        QDateTime fetchedAt;
    };
    std::optional<FeedCover> m_statsCover;
    bool m_statsLoaded = false;
    bool m_statsFailed = false;
    bool m_paymentsFailed = false;
    bool m_unpaidFailed = false;
    // Every load of these lists asks the service; only the newest publishes.
    Lumera::NewestLoad<LoadEnd> m_paymentsLoads;
    Lumera::NewestLoad<UnpaidEnd> m_unpaidLoads;
    Lumera::NewestLoad<bool> m_statsLoads;
    Api::BonusStats m_bonusToday;
    Api::BonusStats m_bonusMonth;
    bool m_bonusTodayLoaded = false;
    bool m_bonusTodayFailed = false;
    bool m_bonusMonthLoaded = false;
    bool m_bonusMonthFailed = false;
    std::optional<Models::ClientDashboard> m_clientDashboard;
    std::optional<QString> m_avatarUrl;
    QList<Models::ClientCourse> m_clientCourses;
    CoursesAnswer m_clientCoursesAnswer = CoursesAnswer::none;
    Inbox::InboxSSE *const m_inboxSSE; // owned (child)
    CacheWriter *const m_cacheWriter;  // owned (child)
    // An inbox event reload runs; events meanwhile ask for one more after it.
    bool m_inboxReloadRunning = false;
    bool m_inboxReloadWanted = false;
    bool m_sseConnected = false;
    qint64 m_inboxTick = 0;
    bool m_salesRefreshing = false;
    bool m_salesRefreshFailed = false;

    StartupLoader m_startupLoader;

    // How often each cached list has been set: a cache read that began
    // before a newer list was set drops its own.
    quint64 m_clientsSet = 0;
    quint64 m_favoritesSet = 0;
    quint64 m_threadsSet = 0;
    // The unread dialogs counted for the list as set last (counted once per list).
    mutable quint64 m_unreadCountedFor = ~quint64(0);
    mutable int m_unreadDialogs = 0;
    quint64 m_clientCoursesSet = 0;
    QObject *m_cacheRestore = nullptr; // the watcher of the start's read (child)
    void restoreCaches();

    QCoro::Task<void> defaultStartupLoading();
    QCoro::Task<void> pollLoop(TaskHandle handle);
    QCoro::Task<void> markReadAndReload(QString threadId, QString token);
    QCoro::Task<void> reloadAfterInboxEvent();
    void onInboxEvent();
    void post(const NewItems::Note &note);
    // The answer of a load started for `account` still belongs to the one signed in.
    bool sameAccount(quint64 account) const { return m_account == account; }

    // Bumped by every sign-out: loads started before it publish nothing.
    quint64 m_account = 0;
    // Bumped by every client list request that may publish; an older answer is dropped.
    quint64 m_clientsGeneration = 0;
    quint64 m_threadsGeneration = 0;
    quint64 m_ecGeneration = 0;
    quint64 m_funnelGeneration = 0;
    quint64 m_bonusGeneration = 0; // only the newest bonus load publishes
    // The lists have been loaded for this account: until then the new-item
    // pass neither announces nor remembers that kind.
    bool m_paymentsLoaded = false;
    bool m_unpaidLoaded = false;
    bool m_didSeedLeads = false;
    int m_refreshIntervalMs;
    NoteSink m_noteSink;
};
