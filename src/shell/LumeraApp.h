#pragma once

// The application: the one Session of the process and its main window.

#include <QObject>
#include <memory>

class RootView;
class Session;

class LumeraApp : public QObject {
    Q_OBJECT
public:
    LumeraApp();
    ~LumeraApp() override;

    Session &session() { return *m_session; }
    RootView &mainWindow() { return *m_window; }
    void show();

private:
    std::unique_ptr<Session> m_session;
    std::unique_ptr<RootView> m_window;
};
