#include "courses/CoursesStore.h"

#include "api/Learning.h"
#include "shell/ListLoad.h"

namespace Courses {

CoursesStore::CoursesStore(Session &session, Fetch fetch, QObject *parent)
    : QObject(parent), m_session(&session), m_fetch(std::move(fetch))
{
    if (!m_fetch)
        m_fetch = [](QString token) { return Api::coursesList(std::move(token)); };
}

void CoursesStore::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit changed();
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
    if (!m_session)
        co_return;
    const std::optional<QString> token = m_session->token();
    if (!token)
        co_return;
    const Lumera::LoadGuard guard(this, *m_session, m_loads);
    m_loading = true;
    co_await Lumera::loadList(
        guard, m_loading, m_errorText, [this, &token] { return m_fetch(*token); },
        [this](QList<Models::CourseItem> list) { m_courses = std::move(list); }, [this] { emit changed(); });
}

} // namespace Courses
