/*
 * Decides which clients the table shows and keeps the search, favourites and deferred filters
 * consistent. The session holds the list and the view state holds the switches. Favourites are
 * filtered locally from the list at hand, while the deferred filter replaces the session's list
 * with a fetched one, so leaving it takes a reload. A generation number ties each deferred fetch
 * to the switch that began it.
 */
#include "clients/ClientsStore.h"

#include "api/Crm.h"
#include "base/Launch.h"

namespace Clients {

namespace ClientsTable {

QList<Models::AdminClient> visibleClients(const QList<Models::AdminClient> &clients, const QSet<QString> &favoriteIds,
                                          bool favoritesOnly)
{
    if (!favoritesOnly)
        return clients;
    QList<Models::AdminClient> out;
    for (const Models::AdminClient &c : clients) {
        if (favoriteIds.contains(c.id))
            out.append(c);
    }
    return out;
}

QString ltvText(const Models::AdminClient &client)
{
    return client.ltvFormatted().value_or(QStringLiteral("—"));
}

QString searchLabel(const QString &query)
{
    return QStringLiteral("поиск: «") + query + QStringLiteral("»");
}

bool clientEnteredApp(const std::optional<QString> &clientId, const QList<Models::AdminUnpaidItem> &unpaid)
{
    if (!clientId)
        return false;
    for (const Models::AdminUnpaidItem &u : unpaid) {
        // Both conditions must hold for the same item; another client's check-in does not count.
        if (u.clientId == clientId && u.checkinEnteredApp)
            return true;
    }
    return false;
}

} // namespace ClientsTable

namespace WindowSearch {

void submitted(Session &session, Nav::ClientsViewState &state, const std::function<void()> &show)
{
    // The label is set and the list shown before the request starts, so the user sees the search
    // without waiting for the answer.
    state.appliedSearch = session.clientQuery();
    show();
    Lumera::launch(session.reloadClients(), "searching the clients");
}

void listLoaded(Nav::ClientsViewState &state, const QString &search)
{
    state.appliedSearch = search;
}

} // namespace WindowSearch

ClientsSection::ClientsSection(Session &session, Nav::ClientsViewState &state, ClientsCall fetch, QObject *parent)
    : QObject(parent), m_session(&session), m_state(state), m_fetch(std::move(fetch))
{
    // Without a fetch function from the caller, the ordinary API call is used.
    if (!m_fetch) {
        m_fetch = [](QString token, std::optional<QString> search, std::optional<QString> tag) {
            return Api::clients(std::move(token), std::move(search), std::move(tag));
        };
    }
    // The window keeps the label's search too (the section may not be built
    // yet); whichever hears it first, the bar follows.
    connect(&session, &Session::clientsSearched, this, [this](const QString &search) {
        WindowSearch::listLoaded(m_state, search);
        emit filtersChanged();
    });
}

QList<Models::AdminClient> ClientsSection::visibleClients() const
{
    if (!m_session)
        return {};
    return ClientsTable::visibleClients(m_session->clients(), m_session->favoriteIds(), m_state.showFavoritesOnly);
}

void ClientsSection::toggleDeferred()
{
    m_state.showDeferredOnly = !m_state.showDeferredOnly;
    // Counts up on switching off too: on gives 1, off gives 2, and an answer still carrying 1 is
    // then dropped by fetchDeferred().
    const quint64 generation = ++m_generation;
    emit filtersChanged();
    if (!m_session)
        return;
    const std::optional<QString> token = m_session->token();
    if (m_state.showDeferredOnly && token)
        Lumera::launch(fetchDeferred(*token, generation), "loading the deferred clients");
    else
        Lumera::launch(m_session->reloadClients(), "searching the clients");
}

void ClientsSection::toggleFavorites()
{
    m_state.showFavoritesOnly = !m_state.showFavoritesOnly;
    // Only the deferred mode needs a reload, because the session's list then holds just those
    // clients; otherwise visibleClients() filters what is there.
    const bool reload = m_state.showDeferredOnly;
    if (reload) {
        m_state.showDeferredOnly = false;
        ++m_generation; // a deferred answer still on its way is not shown
    }
    emit filtersChanged();
    if (reload && m_session)
        Lumera::launch(m_session->reloadClients(), "searching the clients");
}

void ClientsSection::clearSearch()
{
    if (!m_session)
        return;
    // The label and the session's query are both emptied before the reload starts, so neither
    // keeps the old search.
    m_state.appliedSearch.clear();
    m_session->setClientQuery(QString());
    Lumera::launch(m_session->reloadClients(), "searching the clients");
    emit filtersChanged();
}

void ClientsSection::toggleFavorite(const QString &clientId)
{
    if (m_session)
        Lumera::launch(m_session->toggleFavorite(clientId), "switching a favourite");
}

// The token is taken by value because the coroutine may outlive the caller's string.
QCoro::Task<void> ClientsSection::fetchDeferred(QString token, quint64 generation)
{
    // The section can be destroyed while the request is awaited; the guarded pointer tells so
    // afterwards.
    QPointer<ClientsSection> self(this);
    QList<Models::AdminClient> list;
    try {
        list = co_await m_fetch(std::move(token), std::nullopt, ClientsTable::kDeferredTag);
    } catch (...) {
        list.clear(); // no message: the table shows empty
    }
    // The pointer is tested first, since the other two checks read members. A late answer changes
    // neither the list nor the label.
    if (!self || generation != m_generation || !m_session)
        co_return;
    // The deferred clients answer no search.
    m_state.appliedSearch.clear();
    // Replaces the session's own list, which visibleClients() reads, so the signal comes after it.
    m_session->setClients(list);
    emit filtersChanged();
}

} // namespace Clients
