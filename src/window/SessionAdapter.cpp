/*
 * Passes the window's reads, writes and commands on to the app-wide Session and re-emits its
 * change signals under the WindowSession names. It keeps no copy of the state, so a getter called
 * from a change handler asks the Session afresh. Work such as reloading is handed to
 * Lumera::launch with a short description, and these methods return nothing to the caller.
 */
#include "window/SessionAdapter.h"

#include "shell/Session.h"
#include "shell/UpdateController.h"
#include "base/Launch.h"

namespace Window {

SessionAdapter::SessionAdapter(Session &session, QObject *parent) : WindowSession(parent), m_session(session)
{
    // Signals are connected straight to signals. Qt removes the connections when either object is
    // destroyed, so no disconnect is needed.
    connect(&session, &Session::tokenChanged, this, &WindowSession::tokenChanged);
    connect(&session, &Session::errorChanged, this, &WindowSession::errorChanged);
    connect(&session, &Session::clientQueryChanged, this, &WindowSession::clientQueryChanged);
    connect(&session, &Session::selectedThreadIdChanged, this, &WindowSession::selectedThreadIdChanged);
    connect(&session, &Session::pendingOpenThreadIdChanged, this, &WindowSession::pendingOpenThreadIdChanged);
    connect(&session, &Session::openClientChanged, this, &WindowSession::openClientChanged);
    connect(&session, &Session::lastUpdatedAtChanged, this, &WindowSession::lastUpdatedAtChanged);
    connect(&session, &Session::salesRefreshingChanged, this, &WindowSession::salesRefreshingChanged);
    // The unread count is announced through the items' signal, so a listener should read
    // ecUnreadCount() again rather than assume that the number differs.
    connect(&session, &Session::ecItemsChanged, this, &WindowSession::ecUnreadCountChanged);
    connect(&session, &Session::clientsChanged, this, &WindowSession::clientsChanged);
    connect(&session, &Session::favoriteIdsChanged, this, &WindowSession::favoriteIdsChanged);
    connect(&session, &Session::paymentsChanged, this, &WindowSession::paymentsChanged);
    connect(&session, &Session::unpaidChanged, this, &WindowSession::unpaidChanged);
    connect(&session, &Session::threadsChanged, this, &WindowSession::threadsChanged);
}

std::optional<QString> SessionAdapter::token() const { return m_session.token(); }
std::optional<QString> SessionAdapter::error() const { return m_session.error(); }
QString SessionAdapter::clientQuery() const { return m_session.clientQuery(); }
// The setters emit nothing themselves; listeners hear of a change when the Session signals it
// through the constructor's connections.
void SessionAdapter::setClientQuery(const QString &query) { m_session.setClientQuery(query); }
std::optional<QString> SessionAdapter::selectedThreadId() const { return m_session.selectedThreadId(); }
void SessionAdapter::setSelectedThreadId(const std::optional<QString> &id) { m_session.setSelectedThreadId(id); }
std::optional<QString> SessionAdapter::pendingOpenThreadId() const { return m_session.pendingOpenThreadId(); }
void SessionAdapter::setPendingOpenThreadId(const std::optional<QString> &id) { m_session.setPendingOpenThreadId(id); }
std::optional<Models::AdminClient> SessionAdapter::openClient() const { return m_session.openClient(); }
void SessionAdapter::setOpenClient(const std::optional<Models::AdminClient> &client) { m_session.setOpenClient(client); }
std::optional<QDateTime> SessionAdapter::lastUpdatedAt() const { return m_session.lastUpdatedAt(); }
bool SessionAdapter::salesRefreshing() const { return m_session.salesRefreshing(); }
int64_t SessionAdapter::ecUnreadCount() const { return m_session.ecUnreadCount(); }
// The caller gets neither a result nor an error here, so it should follow threadsChanged instead
// of relying on threads() right after the call.
void SessionAdapter::loadThreads() { Lumera::launch(m_session.loadThreads(), "reloading the dialogs"); }
// No text is passed along: whatever the reload searches for has to be in the Session before this
// call.
void SessionAdapter::reloadClients() { Lumera::launch(m_session.reloadClients(), "searching the clients"); }
void SessionAdapter::refreshSalesNow() { Lumera::launch(m_session.refreshSalesNow(), "refreshing sales"); }
void SessionAdapter::logout() { m_session.logout(); }
// The list comes back by value: a caller that keeps it holds a snapshot and must ask again after
// clientsChanged.
QList<Models::AdminClient> SessionAdapter::clients() const { return m_session.clients(); }
void SessionAdapter::setClients(const QList<Models::AdminClient> &clients) { m_session.setClients(clients); }
QSet<QString> SessionAdapter::favoriteIds() const { return m_session.favoriteIds(); }
QList<Models::AdminPayment> SessionAdapter::payments() const { return m_session.payments(); }
QList<Models::AdminUnpaidItem> SessionAdapter::unpaid() const { return m_session.unpaid(); }
QList<Models::AdminChatThread> SessionAdapter::threads() const { return m_session.threads(); }
void SessionAdapter::toggleFavorite(const QString &clientId)
{
    Lumera::launch(m_session.toggleFavorite(clientId), "switching a favourite");
}

// The one command that bypasses the Session: it goes to the shared UpdateController.
void SessionAdapter::checkForUpdates()
{
    UpdateController::shared().checkForUpdates();
}

} // namespace Window
