#pragma once

// The application: the one Session of the process and its main window.

#include <QObject>
#include <memory>

class AppDelegate;
class CommentsMenuBarView;
class QWidget;
class RootView;
class Session;

class LumeraApp : public QObject {
    Q_OBJECT
public:
    LumeraApp();
    ~LumeraApp() override;

    Session &session() { return *m_session; }
    RootView &mainWindow() { return *m_window; }
    AppDelegate &delegate() { return *m_delegate; }
    // The comments item of the system tray (made once the window has begun
    // its first paint, or here when asked for first).
    CommentsMenuBarView &menuBar();
    // Shows the main window; the first time also runs the start-up task.
    void show();

    // Shows, raises and activates a window.
    static void bringToFront(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void buildMenuBar();

    std::unique_ptr<Session> m_session;
    std::unique_ptr<RootView> m_window;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<CommentsMenuBarView> m_menuBar;
    bool m_started = false;
    bool m_awaitingFirstPaint = false;
};
