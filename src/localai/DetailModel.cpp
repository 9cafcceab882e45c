/*
 * Fetches the timeline, the courses and the channels strictly in turn and emits changed() between
 * steps so a view can redraw early. A failed timeline call leaves an error text, while failed
 * courses or channels just become empty lists.
 */
#include "localai/DetailModel.h"

#include "base/Launch.h"

namespace LocalAI {

DetailModel::DetailModel(QString clientId, QString token, QObject *parent)
    : QObject(parent), m_clientId(std::move(clientId)), m_token(std::move(token))
{
}

void DetailModel::setFilter(Filter filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    emit changed();
}

QCoro::Task<void> DetailModel::loadAll()
{
    const Lumera::LoadGuard guard(this, nullptr, &m_loads);
    m_loading = true;
    m_error.reset();
    emit changed();
    try {
        auto events = co_await Api::timeline(m_clientId, m_token);
        // Tested after every co_await, before any member is touched, on success and failure alike.
        if (!guard)
            co_return;
        m_events = std::move(events);
    } catch (const std::exception &e) {
        if (!guard)
            co_return;
        // m_events is left alone, so entries of an earlier load stay beside the error.
        m_error = Lumera::failureText(e);
    }
    try {
        auto courses = co_await Api::courses(m_clientId, m_token);
        if (!guard)
            co_return;
        m_courses = std::move(courses);
    } catch (const std::exception &) {
        if (!guard)
            co_return;
        m_courses.clear();
    }
    // The timeline or its error is announced only here, together with the courses; loading stays
    // true until the channels are settled.
    emit changed();
    try {
        auto channels = co_await Api::availableChannels(m_clientId, m_token);
        if (!guard)
            co_return;
        m_channels = std::move(channels);
    } catch (const std::exception &) {
        if (!guard)
            co_return;
        m_channels.clear();
    }
    m_loading = false;
    emit changed();
}

} // namespace LocalAI
