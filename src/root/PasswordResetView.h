#pragma once

// The password-reset sheet: step 1 mails a six-digit code, step 2 takes the
// code and the new password twice. It lies on the sign-in screen's sheet host
// (the kit's rounded card over a dimmed screen), like every other sheet.

#include <QWidget>

class PasswordResetModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace Ui {
class Spinner;
}

class PasswordResetView : public QWidget {
    Q_OBJECT
public:
    // The model outlives the sheet while a request of it still runs.
    PasswordResetView(PasswordResetModel *model, QWidget *parent = nullptr);

    PasswordResetModel *model() const { return m_model; }
    QWidget *buttonRow() const { return m_buttons; }

    // Closes the sheet: "Отмена" and Escape reject, a successful reset accepts.
    void reject() { emit finished(0); }
    void accept() { emit finished(1); }

signals:
    void finished(int result);

private:
    void refresh();
    void runSend();
    void runSave();

    PasswordResetModel *m_model;
    QStackedWidget *m_steps;
    QLineEdit *m_email;
    QLabel *m_sentText;
    QLineEdit *m_code;
    QLineEdit *m_newPassword;
    QLineEdit *m_confirm;
    QLabel *m_error;
    QPushButton *m_cancel;
    QPushButton *m_send;
    QPushButton *m_resend;
    QPushButton *m_save;
    QWidget *m_buttons;
    Ui::Spinner *m_spinner;
};
