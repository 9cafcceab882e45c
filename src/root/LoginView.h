#pragma once

// The sign-in screen: e-mail, password with a show/hide eye, the store's busy
// state and last error, and the way into the password reset.

#include "root/PasswordResetView.h"

#include <QPointer>
#include <QWidget>

class LoginModel;
class QLabel;
class QLineEdit;
class QPushButton;
class Session;

namespace Ui {
class BusyButton;
class IconButton;
}

namespace Window {
class SheetHost;
}

class LoginView : public QWidget {
    Q_OBJECT
public:
    explicit LoginView(Session *session, QWidget *parent = nullptr);

    LoginModel *model() const { return m_model; }
    // The open reset sheet, if any.
    PasswordResetView *resetSheet() const { return m_sheet; }
    // Where the reset sheet lies: over the whole screen, the sheet in its card.
    Window::SheetHost *sheetHost() const { return m_sheets; }
    void openReset();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    Session *m_session;
    LoginModel *m_model;
    QLineEdit *m_email;
    QLineEdit *m_password;
    Ui::IconButton *m_eye;
    QLabel *m_error;
    QLabel *m_note;
    Ui::BusyButton *m_submit;
    QPushButton *m_forgot;
    Window::SheetHost *m_sheets;
    QPointer<PasswordResetView> m_sheet;
};
