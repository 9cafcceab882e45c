#pragma once

// The loads of one list: every caller sends its own request, and only the
// newest load publishes, so an older answer never overwrites a newer one. A
// load overtaken by a newer one drops its answer and reports how the newest
// load ended instead, once it has.
//
//     const auto ticket = m_loads.start();  // this load is the newest now
//     ... the request ...
//     if (m_loads.isNewest(ticket))
//         ... publish the answer ...
//     else
//         end = co_await m_loads.newestEnd(fallback);
//     NewestLoad<End>::settle(ticket, end);  // resumes whoever waits for it
//
// The ticket outlives its owner: a load whose owner went still settles, and
// the loads waiting for it resume with its outcome (they check their own
// owner afterwards, as after any await).

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Lumera {

template<typename T>
class NewestLoad {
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

    // A load begins and becomes the newest; the ones before it no longer publish.
    Ticket start()
    {
        m_newest = std::make_shared<State>();
        return m_newest;
    }

    bool isNewest(const Ticket &ticket) const { return ticket && ticket == m_newest; }

    // Waits for the newest load to end and gives its outcome (at once when it
    // has ended; `fallback` when there is none, as after forget()).
    Awaiter newestEnd(T fallback = T{}) const { return Awaiter(m_newest, std::move(fallback)); }

    // No load started so far is the newest any more (a sign-out: the next
    // account's loads owe nothing to them).
    void forget() { m_newest.reset(); }

    // Ends the load: whoever waits for it resumes with `outcome`, in the order
    // they began waiting, before this returns.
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
    Ticket m_newest;
};

} // namespace Lumera
