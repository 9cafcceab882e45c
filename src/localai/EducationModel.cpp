/*
 * Loads a client's courses and comment groups with two overlapping calls and publishes them in two
 * steps. Both calls go through orEmpty, so a failure looks the same as an empty list and the model
 * has no error to report.
 */
#include "localai/EducationModel.h"

namespace LocalAI {

namespace {
// A failed call is an empty list.
template<typename T>
QCoro::Task<QList<T>> orEmpty(QCoro::Task<QList<T>> task)
{
    try {
        // The await must stay inside the try, because a failed call throws here.
        co_return co_await std::move(task);
    } catch (const std::exception &) {
        co_return QList<T>();
    }
}
} // namespace

EducationModel::EducationModel(QString clientId, QString token, QObject *parent)
    : QObject(parent), m_clientId(std::move(clientId)), m_token(std::move(token))
{
}

int EducationModel::commentCount() const
{
    int count = 0;
    // Groups of 2, 0 and 3 comments give 5.
    for (const Api::CourseCommentsGroup &g : m_commentGroups)
        count += int(g.comments.size());
    return count;
}

QCoro::Task<void> EducationModel::load()
{
    const Lumera::LoadGuard guard(this, nullptr, &m_loads);
    m_loading = true;
    emit changed();
    // Both calls start now; the courses are awaited (and shown) first.
    auto courses = orEmpty(Api::courses(m_clientId, m_token));
    auto comments = orEmpty(Api::clientAllComments(m_clientId, m_token));
    auto courseList = co_await std::move(courses);
    if (!guard)
        co_return;
    m_courses = std::move(courseList);
    // Loading is still true, but one course is enough to end showsSpinner().
    emit changed();
    auto groups = co_await std::move(comments);
    if (!guard)
        co_return;
    m_commentGroups = std::move(groups);
    m_loading = false;
    emit changed();
}

} // namespace LocalAI
