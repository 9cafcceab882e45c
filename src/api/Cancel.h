#pragma once

// Cancelling a call of the service client. A Cancellation is a cheap handle to
// shared state: every copy sees the same flag, and cancel() through any copy
// aborts the request in flight (the call then throws Api::Cancelled). A handle
// nobody else holds (the default argument of a call) is never cancelled.
// Used on the GUI thread only.

#include "base/Error.h"

#include <functional>
#include <memory>
#include <vector>

namespace Api {

// The call was cancelled by its owner; nothing is returned.
class Cancelled : public Lumera::Error {
public:
    Cancelled() : Lumera::Error(QStringLiteral("Запрос отменён")) {}
};

class Cancellation {
public:
    Cancellation() : m_state(std::make_shared<State>()) {}

    void cancel() const
    {
        if (m_state->cancelled)
            return;
        m_state->cancelled = true;
        // Hooks may register or remove others while they run: take them out first.
        auto hooks = std::move(m_state->hooks);
        m_state->hooks.clear();
        for (auto &hook : hooks)
            if (hook.second)
                hook.second();
    }
    bool isCancelled() const { return m_state->cancelled; }

    // Throws Cancelled when cancelled.
    void check() const
    {
        if (isCancelled())
            throw Cancelled();
    }

    // Runs `hook` once when cancel() is called (at once when already
    // cancelled). The returned id removes it again.
    quint64 onCancel(std::function<void()> hook) const
    {
        if (m_state->cancelled) {
            hook();
            return 0;
        }
        const quint64 id = ++m_state->nextId;
        m_state->hooks.emplace_back(id, std::move(hook));
        return id;
    }
    void removeHook(quint64 id) const
    {
        auto &hooks = m_state->hooks;
        for (auto it = hooks.begin(); it != hooks.end(); ++it) {
            if (it->first == id) {
                hooks.erase(it);
                return;
            }
        }
    }

    bool operator==(const Cancellation &other) const { return m_state == other.m_state; }

private:
    struct State {
        bool cancelled = false;
        quint64 nextId = 0;
        std::vector<std::pair<quint64, std::function<void()>>> hooks;
    };
    std::shared_ptr<State> m_state;
};

} // namespace Api
