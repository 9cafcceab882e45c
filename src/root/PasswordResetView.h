#pragma once

// The password-reset sheet: step 1 mails a six-digit code, step 2 takes the
// code and the new password twice.

#include <QDialog>

class PasswordResetModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace Ui {
class Spinner;
}

class PasswordResetView : public QDialog {
    Q_OBJECT
public:
    // The model outlives the sheet while a request of it still runs.
    PasswordResetView(PasswordResetModel *model, QWidget *parent = nullptr);

    PasswordResetModel *model() const { return m_model; }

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
    Ui::Spinner *m_spinner;
};
