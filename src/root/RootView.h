#pragma once

// The main window's content: the sign-in screen, the staff window or the
// student mode, chosen from the session's token and role and switched again
// after every change of either.

#include "shell/Roles.h"

#include <QPointer>
#include <QWidget>

class Session;

class RootView : public QWidget {
    Q_OBJECT
public:
    explicit RootView(Session *session, QWidget *parent = nullptr);

    RootKind kind() const { return m_kind; }
    QWidget *current() const { return m_current; }

signals:
    void rootChanged(RootKind kind);

private:
    void scheduleSwitch();
    void switchRoot();

    Session *m_session;
    RootKind m_kind = RootKind::SignIn;
    QPointer<QWidget> m_current;
    bool m_switchPending = false;
};
