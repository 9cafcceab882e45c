#pragma once

// What the staff main window uses of the app-wide Session: a few published
// values with a change signal each, the navigation requests left by code
// outside the window, and the loaders it starts without awaiting them.

#include "records/ChatThread.h"
#include "records/Client.h"
#include "records/Payment.h"
#include "records/Unpaid.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>

namespace Window {

class WindowSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<QString> token() const = 0;
    virtual std::optional<QString> error() const = 0;

    virtual QString clientQuery() const = 0;
    virtual void setClientQuery(const QString &query) = 0;

    virtual std::optional<QString> selectedThreadId() const = 0;
    virtual void setSelectedThreadId(const std::optional<QString> &id) = 0;

    virtual std::optional<QString> pendingOpenThreadId() const = 0;
    virtual void setPendingOpenThreadId(const std::optional<QString> &id) = 0;

    virtual std::optional<Models::AdminClient> openClient() const = 0;
    virtual void setOpenClient(const std::optional<Models::AdminClient> &client) = 0;

    virtual std::optional<QDateTime> lastUpdatedAt() const = 0;
    virtual bool salesRefreshing() const = 0;
    virtual int64_t ecUnreadCount() const = 0;

    // Started and not awaited; failures are the Session's to report.
    virtual void loadThreads() = 0;
    virtual void reloadClients() = 0;
    virtual void refreshSalesNow() = 0;
    virtual void logout() = 0;
    virtual void checkForUpdates() = 0;

    // The loaded lists the clients section and the command palette show. A
    // session without them shows empty lists and ignores the writes.
    virtual QList<Models::AdminClient> clients() const { return {}; }
    virtual void setClients(const QList<Models::AdminClient> &) {}
    virtual QSet<QString> favoriteIds() const { return {}; }
    virtual QList<Models::AdminPayment> payments() const { return {}; }
    virtual QList<Models::AdminUnpaidItem> unpaid() const { return {}; }
    virtual QList<Models::AdminChatThread> threads() const { return {}; }
    // Tags the client "избранное" or removes the tag (started, not awaited).
    virtual void toggleFavorite(const QString &) {}

signals:
    void tokenChanged();
    void errorChanged();
    void clientQueryChanged();
    void selectedThreadIdChanged();
    void pendingOpenThreadIdChanged();
    void openClientChanged();
    void lastUpdatedAtChanged();
    void salesRefreshingChanged();
    void ecUnreadCountChanged();
    void clientsChanged();
    void favoriteIdsChanged();
    void paymentsChanged();
    void unpaidChanged();
    void threadsChanged();
};

} // namespace Window
