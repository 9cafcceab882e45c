/*
 * Holds callbacks in one list with absolute due times and runs them from inside advance(), so a
 * test decides when time passes and no real timer is involved.
 */
#pragma once

// A DelayScheduler on a clock the test moves by hand: advance(ms) runs, in
// order, every action that falls due.

#include "window/PaletteSearch.h"

#include <QList>
#include <algorithm>

namespace TestSupport {

class ManualScheduler : public Window::DelayScheduler {
public:
    qint64 now = 0;

    Ticket schedule(int ms, std::function<void()> action) override
    {
        m_pending.append({m_next, now + ms, std::move(action)});
        return m_next++;
    }
    void cancel(Ticket ticket) override
    {
        m_pending.removeIf([ticket](const Pending &p) { return p.ticket == ticket; });
    }
    void advance(qint64 ms)
    {
        const qint64 target = now + ms;
        for (;;) {
            auto it = std::min_element(m_pending.begin(), m_pending.end(),
                                       [](const Pending &a, const Pending &b) { return a.due < b.due; });
            if (it == m_pending.end() || it->due > target)
                break;
            // The clock stops at each due time: in advance(100), an action due at 30 that
            // schedules another for 50 gives it due 80, and this loop still runs it.
            now = it->due;
            // Take the action and erase its entry before the call, because the action may change
            // m_pending and invalidate the iterator.
            std::function<void()> action = std::move(it->action);
            m_pending.erase(it);
            action();
        }
        now = target;
    }
    qsizetype pendingCount() const { return m_pending.size(); }

private:
    struct Pending {
        Ticket ticket;
        qint64 due;
        std::function<void()> action;
    };
    QList<Pending> m_pending;
    Ticket m_next = 1;
};

} // namespace TestSupport
