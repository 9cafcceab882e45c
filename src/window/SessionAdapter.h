/*
 * Binds the abstract WindowSession to one Session held by reference, so code written against the
 * interface works on the app's own state.
 */
#pragma once

// The main window's view of the app-wide Session.

#include "window/WindowSession.h"

// Declared outside the namespace, because inside it the name would mean a different class,
// Window::Session.
class Session;

namespace Window {

class SessionAdapter final : public WindowSession {
    Q_OBJECT
public:
    // `parent` owns only the adapter, by Qt's rules; it has no say over the lifetime of `session`.
    explicit SessionAdapter(Session &session, QObject *parent = nullptr);

    std::optional<QString> token() const override;
    std::optional<QString> error() const override;
    QString clientQuery() const override;
    void setClientQuery(const QString &query) override;
    std::optional<QString> selectedThreadId() const override;
    void setSelectedThreadId(const std::optional<QString> &id) override;
    std::optional<QString> pendingOpenThreadId() const override;
    void setPendingOpenThreadId(const std::optional<QString> &id) override;
    std::optional<Models::AdminClient> openClient() const override;
    void setOpenClient(const std::optional<Models::AdminClient> &client) override;
    std::optional<QDateTime> lastUpdatedAt() const override;
    bool salesRefreshing() const override;
    int64_t ecUnreadCount() const override;
    void loadThreads() override;
    void reloadClients() override;
    void refreshSalesNow() override;
    void logout() override;
    void checkForUpdates() override;
    QList<Models::AdminClient> clients() const override;
    void setClients(const QList<Models::AdminClient> &clients) override;
    QSet<QString> favoriteIds() const override;
    QList<Models::AdminPayment> payments() const override;
    QList<Models::AdminUnpaidItem> unpaid() const override;
    QList<Models::AdminChatThread> threads() const override;
    void toggleFavorite(const QString &clientId) override;

    // Even a const adapter hands out a Session that can be changed, since constness does not reach
    // through a reference.
    Session &session() const { return m_session; }

private:
    // Not owned. It must outlive the adapter, and as a reference it cannot be switched to another
    // Session later.
    Session &m_session;
};

} // namespace Window
