#include "shell/Session.h"

#include "api/Api.h"
#include "api/Auth.h"
#include "api/TokenRejections.h"
#include "api/WriteCheck.h"
#include "base/Background.h"
#include "base/DialogFolds.h"
#include "base/Error.h"
#include "platform/LauncherBadge.h"
#include "shell/AuthTokenStore.h"
#include "shell/CacheWriter.h"
#include "shell/DiskCache.h"
#include "shell/RefreshSchedule.h"

#include <QFile>
#include <QFutureWatcher>
#include <QMutex>
#include <QPointer>
#include <QSettings>
#include <QtConcurrent/QtConcurrentRun>

namespace {
const QString kRoleKey = QStringLiteral("mac_role");
const QString kUserIdKey = QStringLiteral("mac_userId");
const QString kUserNameKey = QStringLiteral("mac_userName");
const QString kAvatarKey = QStringLiteral("mac_avatar");
const QString kFavoriteTag = QStringLiteral("избранное");

QSet<QString> favoritesOf(const QList<Models::AdminClient> &clients)
{
    QSet<QString> ids;
    for (const Models::AdminClient &c : clients) {
        if (c.tags && c.tags->contains(kFavoriteTag))
            ids.insert(c.id);
    }
    return ids;
}

// The list in `path`; absent when the file is missing or does not read (then
// reported once, and the file left for the next save to replace).
template<typename T>
std::optional<QList<T>> readCache(const QString &path)
{
    if (path.isEmpty() || !QFile::exists(path))
        return std::nullopt;
    std::optional<QList<T>> list = DiskCache::readList<T>(path);
    if (!list)
        qWarning().noquote() << QStringLiteral("[cache] %1 does not read; left as it is").arg(path);
    return list;
}

QMutex readerLock;
Session::CacheReader &installedReader()
{
    static Session::CacheReader reader;
    return reader;
}
} // namespace

Session::CachedLists Session::readCaches(const CacheFiles &files)
{
    CachedLists lists;
    // The dialogs are read on a second worker meanwhile: the two largest
    // files take the time of the longer one, not of both. (Waiting runs the
    // read here when no worker is free.)
    QFuture<std::optional<QList<Models::AdminChatThread>>> threads =
        QtConcurrent::run(Lumera::workerPool(), [path = files.threads] { return readCache<Models::AdminChatThread>(path); });
    lists.clients = readCache<Models::AdminClient>(files.clients);
    if (lists.clients)
        lists.favoriteIds = favoritesOf(*lists.clients);
    lists.clientCourses = readCache<Models::ClientCourse>(files.clientCourses);
    lists.threads = threads.result();
    return lists;
}

void Session::setCacheReader(CacheReader reader)
{
    const QMutexLocker lock(&readerLock);
    installedReader() = std::move(reader);
}

Session::Session(QObject *parent)
    : QObject(parent), m_inboxSSE(new Inbox::InboxSSE(this)), m_cacheWriter(new CacheWriter(this)),
      m_refreshIntervalMs(kRefreshIntervalMs)
{
    m_startupLoader = [this] { return defaultStartupLoading(); };
    m_token = AuthTokenStore::read();
    const QSettings defaults;
    m_role = defaults.value(kRoleKey).toString();
    m_userId = defaults.value(kUserIdKey).toString();
    m_userName = defaults.value(kUserNameKey).toString();
    if (defaults.contains(kAvatarKey))
        m_avatarUrl = defaults.value(kAvatarKey).toString();
    m_cacheWriter->setOwner(cacheOwner());
    const auto followOwner = [this] { m_cacheWriter->setOwner(cacheOwner()); };
    connect(this, &Session::tokenChanged, this, followOwner);
    connect(this, &Session::userIdChanged, this, followOwner);
    restoreCaches();

    // The student mode has no loader that records its failures: any call
    // whose token the service turned away ends her session. (The staff
    // window ends it through record().)
    connect(&Api::TokenRejections::instance(), &Api::TokenRejections::rejected, this, [this](const QString &token) {
        if (m_token && *m_token == token && !isStaff())
            logout();
    });
}

QString Session::cacheOwnerFor(const QString &userId)
{
    if (userId.isEmpty())
        return QString();
    return Api::baseURL() + QLatin1Char('\n') + Api::schoolSlug() + QLatin1Char('\n') + userId;
}

QString Session::cacheOwner() const
{
    return m_token ? cacheOwnerFor(m_userId) : QString();
}

void Session::restoreCaches()
{
    const CacheFiles files{DiskCache::pathFor(QStringLiteral("clients")), DiskCache::pathFor(QStringLiteral("threads")),
                           DiskCache::pathFor(QStringLiteral("clientCourses"))};
    // Who wrote each list (small files, read here).
    const QString clientsOwner = DiskCache::ownerOf(files.clients);
    const QString threadsOwner = DiskCache::ownerOf(files.threads);
    const QString coursesOwner = DiskCache::ownerOf(files.clientCourses);
    CacheReader reader;
    {
        const QMutexLocker lock(&readerLock);
        reader = installedReader();
    }
    if (!reader)
        reader = &Session::readCaches;

    auto *watcher = new QFutureWatcher<CachedLists>(this);
    m_cacheRestore = watcher;
    const quint64 account = m_account;
    const quint64 clientsSet = m_clientsSet;
    const quint64 favoritesSet = m_favoritesSet;
    const quint64 threadsSet = m_threadsSet;
    const quint64 coursesSet = m_clientCoursesSet;
    connect(watcher, &QFutureWatcherBase::finished, this, [=, this] {
        CachedLists lists = watcher->result();
        m_cacheRestore = nullptr;
        watcher->deleteLater();
        // Lists of another account (or of no known one) are dropped unseen.
        const QString me = cacheOwner();
        const auto mine = [&me](const QString &owner) { return !me.isEmpty() && owner == me; };
        if (!mine(clientsOwner))
            lists.clients.reset();
        if (!mine(threadsOwner))
            lists.threads.reset();
        if (!mine(coursesOwner))
            lists.clientCourses.reset();
        if (sameAccount(account)) {
            if (lists.clients && m_clientsSet == clientsSet) {
                setClients(std::move(*lists.clients));
                if (m_favoritesSet == favoritesSet)
                    setFavoriteIds(std::move(lists.favoriteIds));
            }
            if (lists.threads && m_threadsSet == threadsSet)
                setThreads(std::move(*lists.threads));
            if (lists.clientCourses && m_clientCoursesSet == coursesSet)
                setClientCourses(std::move(*lists.clientCourses));
        }
        emit cachesRestored();
    });
    watcher->setFuture(QtConcurrent::run(Lumera::workerPool(), [reader = std::move(reader), files] {
        try {
            return reader(files);
        } catch (...) {
            return CachedLists();
        }
    }));
}

Session::~Session()
{
    // The newest lists reach the disk at quit.
    m_cacheWriter->flush();
}

QCoro::Task<void> Session::startupLoading()
{
    if (m_startupLoader)
        co_await m_startupLoader();
}

QCoro::Task<void> Session::defaultStartupLoading()
{
    if (!m_token)
        co_return;
    QPointer<Session> self(this);
    if (isStaff()) {
        co_await load();
        if (self && m_token)
            startAutoRefresh();
    } else {
        co_await loadClientDashboard();
    }
}

QCoro::Task<void> Session::login(QString email, QString password)
{
    QPointer<Session> self(this);
    setLoading(true);
    setError(std::nullopt);
    Api::LoginResult result;
    try {
        result = co_await Api::login(std::move(email), std::move(password));
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        // Not signed in yet, so there is nothing a "401" could end: the
        // message stays on the sign-in screen.
        setError(Lumera::describe(failure));
        setLoading(false);
        co_return;
    }
    if (!self)
        co_return;

    setToken(result.token);
    setRole(result.role);
    setUserId(result.userId);
    setUserName(result.name);

    AuthTokenStore::save(result.token);
    {
        QSettings defaults;
        defaults.setValue(kRoleKey, result.role);
        defaults.setValue(kUserIdKey, result.userId);
        defaults.setValue(kUserNameKey, result.name);
    }

    co_await startupLoading();
    if (!self)
        co_return;
    setLoading(false);
}

void Session::logout()
{
    m_inboxSSE->stop();
    if (m_pollTask) {
        m_pollTask->cancel();
        m_pollTask.reset();
    }
    // Nothing still in flight for this account publishes into the next one,
    // and no cache write of it lands any more.
    ++m_account;
    m_cacheWriter->dropAll();
    Api::forgetWrites(); // its writes' copies mean nothing to the next one
    if (m_paymentsLoad)
        m_paymentsLoad->cancel();

    setToken(std::nullopt);
    setRole(QString());
    setUserId(QString());
    setUserName(QString());
    setPayments({});
    setClients({});
    setUnpaid({});
    setClientDashboard(std::nullopt);
    setError(std::nullopt);

    // What the account loaded into memory, its search text and the dialog or
    // client it had open are not shown to whoever signs in next. The view
    // choices (periods, the hidden switch), the disk caches and the seen-item
    // bookkeeping (ids only) stay.
    setThreads({});
    Lumera::DialogFolds::shared().clear();
    setFavoriteIds({});
    setOpenClient(std::nullopt);
    setSelectedThreadId(std::nullopt);
    setPendingOpenThreadId(std::nullopt);
    setClientQuery(QString());
    setEcItems({});
    setEcTriageEnabled(false);
    setEcLoading(false);
    // Not known again until the next account's statistics arrive.
    m_statsLoaded = false;
    assign(m_statsPayments, {}, &Session::statsPaymentsChanged);
    assign(m_bonusToday, {}, &Session::bonusTodayChanged);
    assign(m_bonusMonth, {}, &Session::bonusMonthChanged);
    m_bonusTodayLoaded = false;
    m_bonusMonthLoaded = false;
    ++m_bonusGeneration;
    setFunnel(std::nullopt);
    m_paymentsCache.clear();
    m_statsCover.reset();
    m_recordPool = std::make_shared<Records::RecordPool>();
    setPaymentsLoading(false);
    setSalesRefreshFailed(false);
    m_paymentsLoaded = false;
    m_unpaidLoaded = false;
    // Loads still on their way belong to the account that went: none of
    // them is the next account's newest.
    m_paymentsLoads.forget();
    m_unpaidLoads.forget();
    m_statsLoads.forget();
    m_paymentsFailed = false;
    m_unpaidFailed = false;
    m_statsFailed = false;
    m_bonusTodayFailed = false;
    m_bonusMonthFailed = false;
    emit loadStatesChanged();
    updateDockBadge();

    AuthTokenStore::remove();
    QSettings defaults;
    defaults.remove(QString::fromLatin1(AuthTokenStore::kDefaultsKey));
    defaults.remove(kRoleKey);
    defaults.remove(kUserIdKey);
    defaults.remove(kUserNameKey);
}

void Session::record(const std::exception &failure)
{
    record(Lumera::describe(failure));
    // A refused sign-in whose words do not name the status (the service's
    // own message) ends the session all the same.
    if (Api::refusesSignIn(failure) && isSignedIn())
        logout();
}

void Session::record(const QString &text)
{
    setError(text);
    // The sign-out clears the text again: the user simply sees the sign-in screen.
    if (text.contains(QStringLiteral("401")))
        logout();
}
