/*
 * Runs the section's load and announces state changes through changed(). A reload that runs to its
 * end emits twice, once when loading starts and once when it finishes.
 */
#include "individual/IndividualStore.h"

#include "shell/LoadGuard.h"
#include "shell/Session.h"

namespace Individual {

IndividualStore::IndividualStore(Session &session, QObject *parent) : QObject(parent), m_session(session) {}

void IndividualStore::setFilter(IndividualFilter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    emit changed();
}

QCoro::Task<void> IndividualStore::reload()
{
    const std::optional<QString> token = m_session.token();
    if (!token || m_loading)
        co_return;
    const Lumera::LoadGuard guard(this, &m_session);
    // The store may be destroyed during a wait, so `self` is checked after each co_await before a
    // member is touched.
    QPointer<IndividualStore> self(this);
    // Set before the first co_await, so a second call made meanwhile returns at once.
    m_loading = true;
    emit changed();
    QList<Models::AdminChatThread> threads = m_session.threads();
    if (threads.isEmpty()) {
        co_await m_session.loadThreads();
        if (!self)
            co_return;
        threads = m_session.threads();
    }
    QList<IndividualClientRow> rows = co_await IndividualCohortLoader::load(*token, threads);
    if (!self)
        co_return;
    // rows of another account (signed out or switched meanwhile) are not shown
    if (guard)
        m_rows = std::move(rows);
    m_loading = false;
    emit changed();
}

} // namespace Individual
