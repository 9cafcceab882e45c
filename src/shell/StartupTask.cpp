/*
 * Connects notification and activation callbacks to short coroutines that act on the session. Each
 * hook only queues its work, and the queued step launches a coroutine or touches the session
 * directly. The session is held through a QPointer throughout, so it may be destroyed while hooks
 * stay installed or a load is suspended.
 */
#include "shell/StartupTask.h"

#include "shell/AppDelegate.h"
#include "base/Launch.h"
#include "shell/Notifier.h"
#include "shell/Session.h"
#include "shell/UpdateController.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

QCoro::Task<void> replyToComment(QPointer<Session> session, QString threadId, QString commentId, QString text)
{
    if (!session)
        co_return;
    try {
        co_await session->ecReply(threadId, commentId, text);
    } catch (...) {
        // A reply from a notification fails silently.
    }
}

// The loads run one after another. The weak pointer is tested again after each suspension, because
// the session can be deleted while a load is pending.
QCoro::Task<void> reloadForeground(QPointer<Session> session)
{
    if (!session || !session->isSignedIn() || !session->isStaff())
        co_return;
    co_await session->reloadPayments(true);
    if (!session)
        co_return;
    co_await session->reloadUnpaid();
    if (!session)
        co_return;
    co_await session->loadStats();
}

QCoro::Task<void> refreshOnActivation(QPointer<Session> session)
{
    if (session)
        co_await session->refreshSalesNow();
}

// Runs `work` on the next turn of the event loop: a hook never changes the
// session inside the code that called it (a notification is posted from
// within a load).
template<typename F>
void later(F work)
{
    QTimer::singleShot(0, qApp, std::move(work));
}

} // namespace

namespace Startup {

void fillHooks(Session &session, std::function<void()> bringToFront)
{
    QPointer<Session> weak(&session);
    Notifier::commentReplyHandler = [weak](const QString &threadId, const QString &commentId, const QString &text) {
        // The strings are captured by copy: the hook's reference parameters may be gone by the
        // next turn.
        later([weak, threadId, commentId, text] {
            Lumera::launch(replyToComment(weak, threadId, commentId, text), "a notification reply");
        });
    };
    Notifier::openThreadHandler = [weak, bringToFront](const QString &threadId) {
        later([weak, bringToFront, threadId] {
            // The window is raised even when the session no longer exists.
            if (bringToFront)
                bringToFront();
            if (weak)
                weak->setPendingOpenThreadId(threadId);
        });
    };
    Notifier::foregroundHandler = [weak](const NotificationContent &) {
        later([weak] { Lumera::launch(reloadForeground(weak), "the notification reload"); });
    };
    AppDelegate::onBecomeActive = [weak] {
        later([weak] { Lumera::launch(refreshOnActivation(weak), "the activation refresh"); });
    };
}

QCoro::Task<void> run(QPointer<Session> session, std::function<void()> bringToFront)
{
    UpdateController::shared();
    Notifier::requestPermission();
    if (!session)
        co_return;
    // Hooks are installed before the sign-in test, so a signed-out start still has them.
    fillHooks(*session, std::move(bringToFront));
    if (!session->isSignedIn())
        co_return;
    co_await session->startupLoading();
}

} // namespace Startup
