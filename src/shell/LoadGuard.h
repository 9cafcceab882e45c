#pragma once

// What every load checks after each co_await, in one object: its owner still
// lives, the Session still has the account the load was started for (no
// sign-out or other sign-in in between), and no newer load of the same kind
// has started since (stale answers are dropped).
//
//     QCoro::Task<void> DealsStore::reload() {
//         const Lumera::LoadGuard guard(this, m_session, m_listLoads);
//         auto deals = co_await Api::deals(...);
//         if (!guard) co_return;
//         ...
//     }

#include "shell/Session.h"

#include <QObject>
#include <QPointer>
#include <cstdint>

namespace Lumera {

// A counter of loads of one kind; each new load makes the earlier ones stale.
class Generation {
public:
    quint64 next() { return ++m_value; }
    quint64 current() const { return m_value; }
    // Makes every load started so far stale (a cancel or a reset).
    void invalidate() { ++m_value; }

private:
    quint64 m_value = 0;
};

class LoadGuard {
public:
    // `generation` belongs to `owner` (it is read only while the owner lives)
    // and may be null: no stale check. Starting the guard starts a new load.
    LoadGuard(const QObject *owner, const Session *session, Generation *generation = nullptr)
        : m_owner(owner), m_session(session), m_hasSession(session != nullptr),
          m_account(session ? session->account() : 0),
          m_generation(generation), m_value(generation ? generation->next() : 0)
    {
    }
    LoadGuard(const QObject *owner, const Session &session, Generation &generation)
        : LoadGuard(owner, &session, &generation)
    {
    }

    bool ownerAlive() const { return !m_owner.isNull(); }
    // The owner lives, the account is the same and this is the latest load.
    bool isValid() const
    {
        if (m_owner.isNull())
            return false;
        if (m_hasSession && (m_session.isNull() || m_session->account() != m_account))
            return false;
        if (m_generation && m_generation->current() != m_value)
            return false;
        return true;
    }
    explicit operator bool() const { return isValid(); }

private:
    QPointer<const QObject> m_owner;
    QPointer<const Session> m_session;
    bool m_hasSession;
    quint64 m_account;
    Generation *m_generation;
    quint64 m_value;
};

} // namespace Lumera
