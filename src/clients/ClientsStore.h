#pragma once

// The clients section's logic: which rows show, the two filters with the
// loads they start, the search label, and the lookup the payment cards use.

#include "records/Client.h"
#include "records/Unpaid.h"
#include "nav/ViewState.h"
#include "shell/Session.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace Clients {

namespace ClientsTable {

// The tag of clients to come back to later.
inline const QString kDeferredTag = QStringLiteral("отложенные");

// The loaded clients in their order; with `favoritesOnly` only the favourites.
QList<Models::AdminClient> visibleClients(const QList<Models::AdminClient> &clients, const QSet<QString> &favoriteIds,
                                          bool favoritesOnly);
// The LTV column: ltvFormatted, or "—".
QString ltvText(const Models::AdminClient &client);
// "поиск: «" + query + "»".
QString searchLabel(const QString &query);
// Some unpaid item of this client says she has entered her cabinet.
bool clientEnteredApp(const std::optional<QString> &clientId, const QList<Models::AdminUnpaidItem> &unpaid);

} // namespace ClientsTable

// The window's one search text and the clients list. Typing, and the
// field's own clear button, only edit the text: the list stays the last one
// loaded until a load replaces it.
namespace WindowSearch {
// Return in the search field: the list about to come answers this text (the
// section, shown by `show`, says so), then the clients are searched with it.
void submitted(Session &session, Nav::ClientsViewState &state, const std::function<void()> &show);
// A list searched with `search` now stands in the session (a Return, a
// switch, the session's own loads): the label names that search.
void listLoaded(Nav::ClientsViewState &state, const QString &search);
} // namespace WindowSearch

// The switches of the section and what they start. The filters are the
// window's kept view state (Nav::ClientsViewState); the lists live in the session.
class ClientsSection : public QObject {
    Q_OBJECT
public:
    using ClientsCall = std::function<QCoro::Task<QList<Models::AdminClient>>(
        QString token, std::optional<QString> search, std::optional<QString> tag)>;

    // `fetch` empty: Api::clients.
    ClientsSection(Session &session, Nav::ClientsViewState &state, ClientsCall fetch = {}, QObject *parent = nullptr);

    bool favoritesOnly() const { return m_state.showFavoritesOnly; }
    bool deferredOnly() const { return m_state.showDeferredOnly; }
    // The search the shown list answers ("" for the whole list or the
    // deferred clients).
    const QString &appliedSearch() const { return m_state.appliedSearch; }
    QList<Models::AdminClient> visibleClients() const;

    // "Отложенные": on fetches the clients tagged "отложенные" (a failure
    // leaves an empty list); off, or without a token, reloads the full list.
    // Only the last press's answer is kept.
    void toggleDeferred();
    // "Избранное": filters at once; switches the deferred filter off (and
    // reloads the full list) when it was on.
    void toggleFavorites();
    // The search label's clear button: the whole list comes back.
    void clearSearch();
    // A row's heart.
    void toggleFavorite(const QString &clientId);

signals:
    void filtersChanged();

private:
    QCoro::Task<void> fetchDeferred(QString token, quint64 generation);

    QPointer<Session> m_session;
    Nav::ClientsViewState &m_state;
    ClientsCall m_fetch;
    quint64 m_generation = 0;
};

} // namespace Clients
