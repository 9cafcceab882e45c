/*
 * Keeps one root screen in the layout, picked by rootFor() from the session's token and role. A
 * change of either queues a single switchRoot(), which replaces the screen only when the kind
 * differs.
 */
#include "root/RootView.h"

#include "root/ClientView.h"
#include "root/DashboardView.h"
#include "root/LoginView.h"
#include "shell/Session.h"

#include <QVBoxLayout>

RootView::RootView(Session *session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setMinimumSize(480, 360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Sign-in sets token, role, id and name one after another: the switch
    // waits for the event loop so it sees them together.
    connect(m_session, &Session::tokenChanged, this, &RootView::scheduleSwitch);
    connect(m_session, &Session::roleChanged, this, &RootView::scheduleSwitch);
    m_kind = rootFor(m_session->token(), m_session->role());
    switchRoot();
}

void RootView::scheduleSwitch()
{
    // Further changes before the queued call runs are folded into it.
    if (m_switchPending)
        return;
    m_switchPending = true;
    QMetaObject::invokeMethod(this, &RootView::switchRoot, Qt::QueuedConnection);
}

void RootView::switchRoot()
{
    // Cleared first, so a session change made while the new screen is built can queue another
    // switch.
    m_switchPending = false;
    const RootKind kind = rootFor(m_session->token(), m_session->role());
    // On the first call m_current is null, so a screen is built although the constructor has
    // already set m_kind.
    if (m_current && kind == m_kind)
        return;
    m_kind = kind;
    QWidget *next = nullptr;
    switch (kind) {
    case RootKind::SignIn:
        next = new LoginView(m_session, this);
        break;
    case RootKind::Staff:
        next = new DashboardView(m_session, this);
        break;
    case RootKind::Student:
        next = new ClientView(m_session, this);
        break;
    }
    if (m_current) {
        layout()->removeWidget(m_current);
        m_current->hide();
        // Deletion waits for the event loop, since the signal behind the switch may come from the
        // old screen's own code.
        m_current->deleteLater();
    }
    m_current = next;
    layout()->addWidget(next);
    next->show();
    emit rootChanged(kind);
}
