/*
 * Fetches the course list with the signed-in token and serves it filtered and sorted. rows() works
 * from the saved list on each call, so a new search or sort order needs no request.
 */
#include "courses/CoursesStore.h"

#include "api/Learning.h"

namespace Courses {

CoursesStore::CoursesStore(Session &session, Fetch fetch, QObject *parent)
    : ListStore(session, parent), m_fetch(std::move(fetch))
{
    if (!m_fetch)
        m_fetch = [](QString token) { return Api::coursesList(std::move(token)); };
}

void CoursesStore::pressColumn(Column column)
{
    m_sortOrder = Courses::pressColumn(m_sortOrder, column);
    emit changed();
}

QList<Models::CourseItem> CoursesStore::rows() const
{
    return sorted(filtered(), m_sortOrder, m_collator);
}

QCoro::Task<void> CoursesStore::load()
{
    // The token stays in the coroutine's frame, so the fetch lambda may hold a reference to it
    // across the await.
    const std::optional<QString> token = signedInToken();
    if (!token)
        co_return;
    const Lumera::LoadGuard guard(this, *m_session, m_loads);
    m_loading = true;
    co_await loadList(
        guard, [this, &token] { return m_fetch(*token); },
        [this](QList<Models::CourseItem> list) { m_courses = std::move(list); });
}

} // namespace Courses
