#include "learning/LearningStore.h"

#include "api/Learning.h"
#include "shell/ListLoad.h"
#include "shell/DiskCache.h"

namespace Learning {

LearningStore::LearningStore(Session &session, Fetch fetch, QObject *parent)
    : QObject(parent), m_session(&session), m_fetch(std::move(fetch))
{
    if (!m_fetch)
        m_fetch = [](QString token) { return Api::learningStudents(std::move(token)); };
    clearCacheOnSignOut(session);
    connect(&session, &Session::clientsChanged, this, &LearningStore::changed);
    connect(&session, &Session::tokenChanged, this, [this] {
        if (m_session && !m_session->token())
            signedOut();
    });
}

void LearningStore::clearCacheOnSignOut(Session &session)
{
    static const char *const kWatched = "lumeraLearningCacheWatched";
    if (session.property(kWatched).toBool())
        return;
    session.setProperty(kWatched, true);
    QObject::connect(&session, &Session::tokenChanged, &session, [s = &session] {
        if (!s->token())
            DiskCache::remove(kCacheKey);
    });
}

void LearningStore::signedOut()
{
    m_loads.invalidate();
    m_students.clear();
    m_errorText.reset();
    m_loading = true;
    emit changed();
}

void LearningStore::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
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
    return m_session ? Learning::ltvById(m_session->clients()) : LtvMap();
}

QList<Models::LearningStudent> LearningStore::filtered() const
{
    return Learning::filtered(m_students, m_query, m_sort, ltvById());
}

QCoro::Task<void> LearningStore::load()
{
    if (!m_session)
        co_return;
    const std::optional<QString> token = m_session->token();
    if (!token)
        co_return;
    const Lumera::LoadGuard guard(this, *m_session, m_loads);
    if (m_students.isEmpty()) {
        if (std::optional<QList<Models::LearningStudent>> cached = DiskCache::load<Models::LearningStudent>(kCacheKey))
            m_students = std::move(*cached);
    }
    m_loading = m_students.isEmpty();
    co_await Lumera::loadList(
        guard, m_loading, m_errorText, [this, &token] { return m_fetch(*token); },
        [this](QList<Models::LearningStudent> list) {
            m_students = std::move(list);
            DiskCache::save(m_students, kCacheKey);
        },
        [this] { emit changed(); });
}

} // namespace Learning
