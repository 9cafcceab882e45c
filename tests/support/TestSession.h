#pragma once

// The app's real Session for widget tests: the keychain in memory, settings
// in a temporary folder, no start-up loading, signed in as staff with the
// token "tok", and every request going to a scripted stub server that
// answers empty lists. Tests read what the Session was asked to do from the
// stub's record of requests, and give it data through its setters.

#include "StubServer.h"

#include "api/Learning.h"
#include "shell/Session.h"

#include <QTemporaryDir>
#include <memory>

namespace TestSupport {

class TestSession {
public:
    TestSession();
    ~TestSession();
    TestSession(const TestSession &) = delete;
    TestSession &operator=(const TestSession &) = delete;

    Session &session() { return *m_session; }
    StubServer &stub() { return m_stub; }

    // Requests whose path (without query) is `path`, once every request
    // under way has been answered (TestSupport::waitUntilIdle).
    int calls(const QByteArray &path);
    // Full client-list loads (Session::reloadClients; the favourites and the
    // deferred filter ask the same path with a tag), after waiting.
    int clientReloads();
    // The same, without waiting.
    int callsNow(const QByteArray &path) const;

    // Lets `count` lesson comments wait for an answer (Session::ecUnreadCount).
    void setUnreadComments(int count);

    static inline const QByteArray kClientsPath = "/api/crm/clients";
    static inline const QByteArray kInboxPath = "/api/admin/inbox";
    static inline const QByteArray kUnpaidPath = "/api/admin/unpaid";

private:
    QTemporaryDir m_home;
    StubServer m_stub;
    std::unique_ptr<Session> m_session;
};

} // namespace TestSupport
