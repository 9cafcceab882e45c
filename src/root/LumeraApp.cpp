/*
 * Builds the session, the main window and the application delegate in that order, and owns them
 * until shutdown. The first show() launches the start-up task and arms an application-wide event
 * filter that watches for the window's first paint. That paint posts a low-priority event, which
 * builds the tray item; a one-second timer and menuBar() lead to the same build, and whichever
 * comes first wins. Hooks installed in static places are cleared before the objects behind them
 * go.
 */
#include "root/LumeraApp.h"
#include "ui/Theme.h"

#include "shell/AppDelegate.h"
#include "root/CommentsMenuBarView.h"
#include "base/Launch.h"
#include "shell/Notifier.h"
#include "root/RootView.h"
#include "shell/Session.h"
#include "shell/StartupTask.h"
#include "shell/UpdateController.h"
#include "root/UpdateDialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace {

// The fonts start loading before the session and the window are made.
std::unique_ptr<Session> sessionWithFontsLoading()
{
    Ui::Theme::loadInBackground();
    return std::make_unique<Session>();
}

} // namespace

// The window keeps a raw pointer to the session, so m_session has to stay declared before
// m_window: members are initialised in declaration order and destroyed in reverse.
LumeraApp::LumeraApp() : m_session(sessionWithFontsLoading()), m_window(std::make_unique<RootView>(m_session.get()))
{
    m_window->resize(1180, 760);
    // Notification servers without an inline reply field: ask in a small dialog.
    Notifier::replyPrompt = [window = QPointer<RootView>(m_window.get())](const Notifier::ReplyPrompt &prompt,
                                                                           std::function<void(const QString &)> done) {
        auto *dialog = new QInputDialog(window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(prompt.title);
        dialog->setLabelText(prompt.notification.title + QStringLiteral("\n") + prompt.notification.body);
        dialog->setOkButtonText(prompt.submitTitle);
        dialog->setCancelButtonText(QStringLiteral("Отмена"));
        dialog->setInputMode(QInputDialog::TextInput);
        dialog->setTextValue(QString());
        if (auto *edit = dialog->findChild<QLineEdit *>())
            edit->setPlaceholderText(prompt.placeholder);
        // textValueSelected comes only when the dialog is accepted, so cancelling it never calls
        // done.
        QObject::connect(dialog, &QInputDialog::textValueSelected, dialog, [done](const QString &text) { done(text); });
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    };
    UpdateController::shared().setPresenter(std::make_shared<UpdateMessageBoxes>(m_window.get()));
    m_delegate = std::make_unique<AppDelegate>();
    m_delegate->applicationDidFinishLaunching();
}

LumeraApp::~LumeraApp()
{
    // The hooks are static and outlive this object, so they are emptied while the window and
    // delegate still exist.
    Notifier::replyPrompt = nullptr;
    Notifier::commentReplyHandler = nullptr;
    Notifier::openThreadHandler = nullptr;
    Notifier::foregroundHandler = nullptr;
    AppDelegate::onBecomeActive = nullptr;
    UpdateController::shared().setPresenter(nullptr);
    if (m_awaitingFirstPaint)
        qApp->removeEventFilter(this);
    // The tray item holds a reference to the session, which goes last, as a member, after this
    // body has run.
    m_menuBar.reset();
    m_delegate.reset();
    m_window.reset();
}

CommentsMenuBarView &LumeraApp::menuBar()
{
    buildMenuBar();
    return *m_menuBar;
}

void LumeraApp::buildMenuBar()
{
    if (m_menuBar)
        return;
    // Reading and clearing the flag in one step removes the filter once and keeps a later paint
    // from posting another build.
    if (std::exchange(m_awaitingFirstPaint, false))
        qApp->removeEventFilter(this);
    m_menuBar = std::make_unique<CommentsMenuBarView>(*m_session, [window = QPointer<RootView>(m_window.get())] {
        bringToFront(window);
    });
    m_menuBar->show();
}

bool LumeraApp::eventFilter(QObject *watched, QEvent *event)
{
    // The tray item is not part of what the first frame shows: it is made
    // right after that frame has begun, behind what the window itself posts
    // then (its shown section).
    if (m_awaitingFirstPaint && event->type() == QEvent::Paint) {
        auto *w = qobject_cast<QWidget *>(watched);
        // The filter sees events of the whole application. Comparing window() lets a paint of a
        // child widget count as well as one of the window itself.
        if (w && w->window() == m_window.get()) {
            m_awaitingFirstPaint = false;
            qApp->removeEventFilter(this);
            // Posting lets the current paint finish before the tray item is built. The event queue
            // takes ownership of the event.
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
        }
    }
    return QObject::eventFilter(watched, event);
}

void LumeraApp::customEvent(QEvent *event)
{
    if (event->type() == QEvent::User)
        buildMenuBar();
}

void LumeraApp::show()
{
    if (!m_menuBar && !m_awaitingFirstPaint) {
        m_awaitingFirstPaint = true;
        qApp->installEventFilter(this);
        // A window that is never drawn (on a hidden desktop) still gets it.
        QTimer::singleShot(1000, this, &LumeraApp::buildMenuBar);
    }
    m_window->show();
    if (m_started)
        return;
    m_started = true;
    Lumera::launch(
        Startup::run(m_session.get(), [window = QPointer<RootView>(m_window.get())] { bringToFront(window); }),
        "the start-up task");
}

void LumeraApp::bringToFront(QWidget *window)
{
    // The callers' QPointer turns null once the window is destroyed, and the call then does
    // nothing.
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}
