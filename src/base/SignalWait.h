#pragma once

// Waits in a coroutine for the next emission of a signal, for at most a
// given time. Unlike a plain signal awaiter, an emission still queued when
// the wait has already ended (by the time, or by an earlier emission) is
// dropped: it never resumes a coroutine that has moved on or is gone.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>

namespace Lumera {

template<typename Sender, typename Signal>
class SignalWait {
public:
    SignalWait(Sender *sender, Signal signal, std::chrono::milliseconds timeout)
        : m_sender(sender), m_signal(signal), m_timeout(timeout)
    {
    }
    SignalWait(const SignalWait &) = delete;
    SignalWait &operator=(const SignalWait &) = delete;
    SignalWait(SignalWait &&) noexcept = default;
    SignalWait &operator=(SignalWait &&) noexcept = delete;
    ~SignalWait()
    {
        // Queued calls to the receiver are dropped with it; they hold only
        // the shared state, never this awaiter.
        if (m_receiver)
            m_receiver.release()->deleteLater();
    }

    bool await_ready() const noexcept { return m_sender.isNull(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_state->waiting = waiting;
        m_receiver = std::make_unique<QObject>();
        auto wake = [state = m_state] {
            if (state->done)
                return;
            state->done = true;
            state->waiting.resume();
        };
        // Queued: the coroutine never runs inside the sender's emission.
        QObject::connect(m_sender.data(), m_signal, m_receiver.get(), wake, Qt::QueuedConnection);
        QObject::connect(m_sender.data(), &QObject::destroyed, m_receiver.get(), wake, Qt::QueuedConnection);
        QTimer::singleShot(m_timeout, m_receiver.get(), wake);
    }
    void await_resume() noexcept {}

private:
    struct State {
        std::coroutine_handle<> waiting;
        bool done = false;
    };
    QPointer<Sender> m_sender;
    Signal m_signal;
    std::chrono::milliseconds m_timeout;
    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::unique_ptr<QObject> m_receiver;
};

// `co_await Lumera::nextSignal(obj, &Obj::changed, 250ms);`
template<typename Sender, typename Signal>
SignalWait<Sender, Signal> nextSignal(Sender *sender, Signal signal, std::chrono::milliseconds timeout)
{
    return SignalWait<Sender, Signal>(sender, signal, timeout);
}

} // namespace Lumera
