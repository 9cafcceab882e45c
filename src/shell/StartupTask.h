#pragma once

// The start-up task the main window runs when its content is first shown, and
// the hooks that connect notifications and activations to the Session.

#include <QCoroTask>
#include <QPointer>
#include <functional>

class Session;

namespace Startup {

// Fills Notifier::commentReplyHandler, Notifier::openThreadHandler,
// Notifier::foregroundHandler and AppDelegate::onBecomeActive, replacing what
// they held. Each hook returns at once; its work runs on the next turn of the
// event loop and holds the session weakly. `bringToFront` raises the main window.
void fillHooks(Session &session, std::function<void()> bringToFront);

// The start-up task: the update controller, the notification permission, the
// hooks; then, when signed in, the session's start-up loading.
QCoro::Task<void> run(QPointer<Session> session, std::function<void()> bringToFront);

} // namespace Startup
