/*
 * Ticket and action share one small state block, so a ticket can still clear the busy flag after
 * the action is destroyed; the block's owner pointer is null by then and no signal goes out.
 */
#include "base/BusyAction.h"

#include <QPointer>

namespace Lumera {

struct BusyState {
    bool busy = false;
    QPointer<BusyAction> owner;
};

BusyAction::BusyAction(QObject *parent) : QObject(parent), m_state(std::make_shared<BusyState>())
{
    m_state->owner = this;
}

BusyAction::~BusyAction()
{
    m_state->owner = nullptr;
}

bool BusyAction::isBusy() const { return m_state->busy; }

BusyAction::Ticket BusyAction::begin()
{
    if (m_state->busy)
        return Ticket();
    m_state->busy = true;
    emit busyChanged(true);
    return Ticket(m_state);
}

void BusyAction::Ticket::release()
{
    if (!m_state)
        return;
    // The ticket is emptied and the flag cleared before the signal, so a slot may call begin()
    // again at once.
    const std::shared_ptr<BusyState> state = std::move(m_state);
    m_state.reset();
    state->busy = false;
    if (BusyAction *owner = state->owner.data())
        emit owner->busyChanged(false);
}

} // namespace Lumera
