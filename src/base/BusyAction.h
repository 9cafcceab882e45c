#pragma once

// One write at a time. The action takes a ticket before its first co_await
// and refuses to start while another ticket is out, so a double click, a
// second Return or a shortcut never sends twice; the ticket ends the busy
// state when it goes out of scope. The owner may be destroyed while a ticket
// is out (a write that outlives its view): the ticket then does nothing.
//
//     QCoro::Task<void> Composer::send() {
//         auto ticket = m_sending.begin();
//         if (!ticket) co_return;          // already sending
//         co_await Api::reply(...);
//     }

#include <QObject>
#include <memory>

namespace Lumera {

class BusyAction : public QObject {
    Q_OBJECT
public:
    class Ticket {
    public:
        Ticket() = default;
        Ticket(Ticket &&other) noexcept : m_state(std::move(other.m_state)) {}
        Ticket &operator=(Ticket &&other) noexcept
        {
            if (this != &other) {
                release();
                m_state = std::move(other.m_state);
            }
            return *this;
        }
        Ticket(const Ticket &) = delete;
        Ticket &operator=(const Ticket &) = delete;
        ~Ticket() { release(); }

        explicit operator bool() const { return m_state != nullptr; }
        // Ends the busy state now.
        void release();

    private:
        friend class BusyAction;
        explicit Ticket(std::shared_ptr<struct BusyState> state) : m_state(std::move(state)) {}
        std::shared_ptr<struct BusyState> m_state;
    };

    explicit BusyAction(QObject *parent = nullptr);
    ~BusyAction() override;

    bool isBusy() const;
    // A ticket, or an empty one while busy.
    [[nodiscard]] Ticket begin();

signals:
    void busyChanged(bool busy);

private:
    std::shared_ptr<struct BusyState> m_state;
};

} // namespace Lumera
