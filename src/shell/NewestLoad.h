#pragma once

// One load in flight that later callers join: they wait for its end and take
// its outcome instead of asking the service a second time for the same list.
//
//     if (m_join.running())
//         co_return co_await m_join.join();
//     const auto ticket = m_join.start();
//     ... the load ...
//     m_join.release(ticket);               // while the owner lives
//     JoinedLoad<End>::settle(ticket, end); // resumes whoever joined
//
// The ticket outlives its owner: a load whose owner went still settles, and
// the callers that joined resume with its outcome (they check their own
// owner afterwards, as after any await).

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Lumera {

template<typename T>
class JoinedLoad {
    struct State {
        std::optional<T> outcome;
        std::vector<std::coroutine_handle<>> waiting;
    };

public:
    using Ticket = std::shared_ptr<State>;

    class Awaiter {
    public:
        explicit Awaiter(Ticket state, T fallback) : m_state(std::move(state)), m_fallback(std::move(fallback)) {}
        bool await_ready() const noexcept { return !m_state || m_state->outcome.has_value(); }
        void await_suspend(std::coroutine_handle<> waiting) { m_state->waiting.push_back(waiting); }
        T await_resume() const { return m_state && m_state->outcome ? *m_state->outcome : m_fallback; }

    private:
        Ticket m_state;
        T m_fallback;
    };

    // A load is under way that a caller may join.
    bool running() const { return m_current != nullptr; }

    // The caller's own load begins: the next callers join it.
    Ticket start()
    {
        m_current = std::make_shared<State>();
        return m_current;
    }

    // Waits for the load under way (none: ends at once with `fallback`).
    Awaiter join(T fallback = T{}) const { return Awaiter(m_current, std::move(fallback)); }

    // The load is no longer joinable (it ended, or what it was for changed:
    // a sign-out, another period); a later caller starts its own.
    void release(const Ticket &ticket)
    {
        if (m_current == ticket)
            m_current.reset();
    }
    void drop() { m_current.reset(); }

    // Ends the load: everyone who joined resumes with `outcome`, in the order
    // they joined, before this returns.
    static void settle(const Ticket &ticket, T outcome)
    {
        if (!ticket || ticket->outcome)
            return;
        ticket->outcome = std::move(outcome);
        const std::vector<std::coroutine_handle<>> waiting = std::exchange(ticket->waiting, {});
        for (std::coroutine_handle<> h : waiting)
            h.resume();
    }

private:
    Ticket m_current;
};

} // namespace Lumera
