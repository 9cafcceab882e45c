#pragma once

// The tray icon with its menu of unread lesson comments. It keeps no state of
// its own: the menu follows the session's comments, token and role.

#include "shell/CommentsMenuModel.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QMenu;
class QSystemTrayIcon;
class Session;

namespace Ui {
class ShownUpdates;
}

class CommentsMenuBarView : public QObject {
    Q_OBJECT
public:
    // `bringToFront` raises the main window.
    CommentsMenuBarView(Session &session, std::function<void()> bringToFront, QObject *parent = nullptr);
    ~CommentsMenuBarView() override;

    // Shows the icon where the desktop has a system tray; elsewhere nothing shows.
    void show();

    QMenu *menu() const { return m_menu; }
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    const CommentsMenu::Label &label() const { return m_label; }

    // Builds the menu and the icon from the session now.
    void rebuild();

private:
    QPointer<Session> m_session;
    std::function<void()> m_bringToFront;
    QMenu *m_menu;
    QSystemTrayIcon *m_tray;
    CommentsMenu::Label m_label;
    QList<CommentsMenu::Entry> m_entries; // what the menu holds now
    bool m_built = false;
    // Rebuilt on the next turn of the event loop: a change published while an
    // item of this menu is being handled never deletes that item under it.
    Ui::ShownUpdates *m_updates;
};
