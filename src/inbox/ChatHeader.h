#pragma once

// The head of an open dialog: avatar, the client's name (opens the client
// card when the dialog belongs to a known client), the messenger name, the
// account the school answers from, and "mark unread".

#include "records/ChatThread.h"

#include <QWidget>

class QPushButton;

namespace Ui {
class IconButton;
}

namespace Inbox {

class ChatHeader : public QWidget {
    Q_OBJECT
public:
    explicit ChatHeader(const Models::AdminChatThread &thread, QWidget *parent = nullptr);

    QPushButton *nameButton() const { return m_name; }
    Ui::IconButton *unreadButton() const { return m_unread; }

signals:
    void openClientRequested();
    void markUnreadRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *m_name;
    Ui::IconButton *m_unread;
};

} // namespace Inbox
