#pragma once

// The wait between two loads of a communications-centre screen. The screens
// use a single-shot QTimer; tests put in a timer they fire by hand.

#include <QTimer>
#include <functional>
#include <memory>

namespace Comms {

class PollTimer {
public:
    virtual ~PollTimer() = default;
    // Calls `fired` once, `ms` from now (a running wait is replaced).
    virtual void start(int ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int interval() const = 0;
    std::function<void()> fired;
};

class QtPollTimer final : public PollTimer {
public:
    QtPollTimer()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (fired)
                fired();
        });
    }
    void start(int ms) override { m_timer.start(ms); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int interval() const override { return m_timer.interval(); }

private:
    QTimer m_timer;
};

using PollTimerFactory = std::function<std::unique_ptr<PollTimer>()>;

} // namespace Comms
