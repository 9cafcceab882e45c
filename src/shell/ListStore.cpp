/*
 * Search text, page choice and token lookup shared by the section list stores.
 */
#include "shell/ListStore.h"

namespace Lumera {

ListStore::ListStore(Session &session, QObject *parent) : QObject(parent), m_session(&session) {}

void ListStore::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit changed();
}

ListStore::Page ListStore::page() const
{
    // Rows win over both flags, so a reload or a failed one keeps them visible.
    if (!listEmpty())
        return Page::list;
    if (m_loading)
        return Page::spinner;
    return m_errorText ? Page::failed : Page::list;
}

std::optional<QString> ListStore::signedInToken() const
{
    return m_session ? m_session->token() : std::nullopt;
}

} // namespace Lumera
