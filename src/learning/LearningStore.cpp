/*
 * Keeps the student list of the signed-in account, with its search, order and loading state.
 * load() starts a disk read on a worker thread when the list is empty and fetches from the server
 * at the same time, so the cached list can show first. m_listSet counts each time a fetch or a
 * sign-out sets the list, and a cache result that finds the count changed is dropped. A fetched
 * list is written back to the cache.
 */
#include "learning/LearningStore.h"

#include "api/Learning.h"
#include "base/Background.h"
#include "shell/DiskCache.h"

#include <QFile>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace Learning {

namespace {
LearningStore::CacheReader &installedReader()
{
    // One reader shared by all stores, empty until setCacheReader() is called; startCacheRead()
    // then falls back to readCache().
    static LearningStore::CacheReader reader;
    return reader;
}
} // namespace

LearningStore::CachedStudents LearningStore::readCache(const QString &path)
{
    // A file that does not exist is an ordinary case and gives no warning; one that exists but
    // cannot be decoded does.
    if (path.isEmpty() || !QFile::exists(path))
        return std::nullopt;
    CachedStudents list;
    if (const std::optional<QJsonArray> array = DiskCache::readFile(path))
        list = DiskCache::decode<Models::LearningStudent>(*array);
    if (!list)
        qWarning().noquote() << QStringLiteral("[cache] %1 does not read; left as it is").arg(path);
    return list;
}

void LearningStore::setCacheReader(CacheReader reader)
{
    installedReader() = std::move(reader);
}

LearningStore::LearningStore(Session &session, Fetch fetch, QObject *parent)
    : ListStore(session, parent), m_fetch(std::move(fetch))
{
    if (!m_fetch)
        m_fetch = [](QString token) { return Api::learningStudents(std::move(token)); };
    // New clients can change the LTV values and with them the order, although the students stay
    // the same.
    connect(&session, &Session::clientsChanged, this, &LearningStore::changed);
    connect(&session, &Session::tokenChanged, this, [this] {
        if (m_session && !m_session->token())
            signedOut();
    });
}

void LearningStore::signedOut()
{
    m_loads.invalidate();
    // Makes a cache read still under way drop its result instead of filling the list after
    // sign-out.
    ++m_listSet;
    m_students.clear();
    m_errorText.reset();
    m_loading = true;
    emit changed();
}

void LearningStore::setSort(SortMode sort)
{
    if (sort == m_sort)
        return;
    m_sort = sort;
    emit changed();
}

LtvMap LearningStore::ltvById() const
{
    // Built from the session's clients on each call, so no copy has to be kept in step with them.
    // The qualified name is needed because this method hides the free function.
    return m_session ? Learning::ltvById(m_session->clients()) : LtvMap();
}

QList<Models::LearningStudent> LearningStore::filtered() const
{
    return Learning::filtered(m_students, m_query, m_sort, ltvById());
}

QCoro::Task<void> LearningStore::load()
{
    const std::optional<QString> token = signedInToken();
    if (!token)
        co_return;
    const Lumera::LoadGuard guard(this, *m_session, m_loads);
    // m_cacheRead doubles as the "already running" flag, so a second load() does not start another
    // read.
    if (m_students.isEmpty() && !m_cacheRead)
        startCacheRead();
    // A reload with students already present does not go back to the loading state.
    m_loading = m_students.isEmpty();
    // The token may be captured by reference: it lives in this coroutine's frame, which lasts
    // until the awaited call is done.
    co_await loadList(
        guard, [this, &token] { return m_fetch(*token); },
        [this](QList<Models::LearningStudent> list) {
            m_students = std::move(list);
            // Counted even when the fetched list is empty, so older cached students cannot replace
            // it.
            ++m_listSet;
            DiskCache::save(m_students, kCacheKey);
        });
}

void LearningStore::startCacheRead()
{
    const QString path = DiskCache::pathFor(kCacheKey);
    if (path.isEmpty())
        return;
    CacheReader reader = installedReader();
    if (!reader)
        reader = &LearningStore::readCache;

    auto *watcher = new QFutureWatcher<CachedStudents>(this);
    m_cacheRead = watcher;
    // Taken before the read starts and compared when it ends, to notice a changed account or list
    // in between.
    const quint64 account = m_session->account();
    const quint64 listSet = m_listSet;
    connect(watcher, &QFutureWatcherBase::finished, this, [=, this] {
        CachedStudents cached = watcher->result();
        watcher->deleteLater();
        m_cacheRead = nullptr;
        // Kept only for the same signed-in account while nothing has set the list since.
        const bool current = m_session && m_session->token() && m_session->account() == account && m_listSet == listSet;
        if (cached && current) {
            m_students = std::move(*cached);
            // An empty cached list leaves the loading state alone, so it does not pass for a
            // finished load.
            if (!m_students.isEmpty())
                m_loading = false;
            emit changed();
        }
        // Sent for a dropped or unreadable result as well, since it reports the end of the read
        // and not a new list.
        emit cacheReadEnded();
    });
    // Started after the connection above so that a quick finish is not missed. The worker uses
    // only its own reader and path, never the store, which may be destroyed meanwhile.
    watcher->setFuture(QtConcurrent::run(Lumera::workerPool(), [reader = std::move(reader), path]() -> CachedStudents {
        try {
            return reader(path);
        } catch (...) {
            // An exception let out here would be thrown again by result() in the finished handler;
            // it counts as no cache instead.
            return std::nullopt;
        }
    }));
}

} // namespace Learning
