/*
 * Keeps the session's state in public fields that the getters return as they are. A test can write
 * a field directly to prepare a starting state, which emits nothing, or use a setter when the
 * window has to react to the change. The loaders, logout and the update check only raise a
 * counter, so results have to be supplied by the test itself.
 */
#pragma once

// A Session stand-in for the main window's tests: plain values with the
// change signals, and counters of the loaders the window starts.

#include "window/WindowSession.h"

namespace TestSupport {

class FakeWindowSession : public Window::WindowSession {
public:
    // Starts with a token, so the session counts as signed in from the beginning. A test for the
    // signed-out state resets this field itself; no signal goes with it.
    std::optional<QString> tokenValue = QStringLiteral("tok");
    std::optional<QString> errorValue;
    QString query;
    std::optional<QString> selectedThread;
    std::optional<QString> pendingThread;
    std::optional<Models::AdminClient> openClientValue;
    std::optional<QDateTime> lastUpdated;
    bool refreshing = false;
    int64_t ecUnread = 0;

    int loadThreadsCalls = 0;
    int reloadClientsCalls = 0;
    int refreshSalesCalls = 0;
    int logoutCalls = 0;
    int updateChecks = 0;

    std::optional<QString> token() const override { return tokenValue; }
    std::optional<QString> error() const override { return errorValue; }
    QString clientQuery() const override { return query; }
    // The value is stored before the signal, so a slot that asks for the query already gets the
    // new one. The signal goes out even when the value is the same.
    void setClientQuery(const QString &q) override
    {
        query = q;
        emit clientQueryChanged();
    }
    std::optional<QString> selectedThreadId() const override { return selectedThread; }
    void setSelectedThreadId(const std::optional<QString> &id) override
    {
        selectedThread = id;
        emit selectedThreadIdChanged();
    }
    std::optional<QString> pendingOpenThreadId() const override { return pendingThread; }
    void setPendingOpenThreadId(const std::optional<QString> &id) override
    {
        pendingThread = id;
        emit pendingOpenThreadIdChanged();
    }
    std::optional<Models::AdminClient> openClient() const override { return openClientValue; }
    void setOpenClient(const std::optional<Models::AdminClient> &client) override
    {
        openClientValue = client;
        emit openClientChanged();
    }
    std::optional<QDateTime> lastUpdatedAt() const override { return lastUpdated; }
    bool salesRefreshing() const override { return refreshing; }
    int64_t ecUnreadCount() const override { return ecUnread; }

    void loadThreads() override { ++loadThreadsCalls; }
    void reloadClients() override { ++reloadClientsCalls; }
    void refreshSalesNow() override { ++refreshSalesCalls; }
    // Leaves tokenValue alone: after this call token() still returns the old value.
    void logout() override { ++logoutCalls; }
    void checkForUpdates() override { ++updateChecks; }

    // Not part of the overridden interface: lets a test make an error appear or, with nullopt, go
    // away.
    void setError(const std::optional<QString> &e)
    {
        errorValue = e;
        emit errorChanged();
    }
    void setLastUpdated(const std::optional<QDateTime> &at)
    {
        lastUpdated = at;
        emit lastUpdatedAtChanged();
    }
    void setRefreshing(bool on)
    {
        refreshing = on;
        emit salesRefreshingChanged();
    }
    void setEcUnread(int64_t n)
    {
        ecUnread = n;
        emit ecUnreadCountChanged();
    }
};

} // namespace TestSupport
