#pragma once

// The state and rules of the sign-in screen and of the password-reset sheet,
// apart from their widgets.

#include "shell/Session.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

namespace SignInRules {

// Characters as the user sees them (grapheme clusters).
qsizetype visibleLength(const QString &text);
// The reset code as kept: only the characters that are numbers (digits of any
// script, numeric signs), at most six; a value that already obeys stays as it is.
QString filterResetCode(const QString &value);
// The e-mail as the reset calls send it: space separators and tabs removed at
// both ends, line breaks kept.
QString trimResetEmail(const QString &email);
// The local checks before a reset is sent; the message to show, or none.
std::optional<QString> checkNewPassword(const QString &password, const QString &confirmation);

// Button states; emptiness is plain emptiness (spaces count as filled).
bool canSubmit(bool loading, const QString &email, const QString &password);
bool canSendCode(bool busy, const QString &email);
bool canSavePassword(bool busy, const QString &code, const QString &newPassword);

} // namespace SignInRules

// The sign-in screen's own state; a new screen starts empty.
class LoginModel : public QObject {
    Q_OBJECT
public:
    explicit LoginModel(Session *session, QObject *parent = nullptr);

    Session *session() const { return m_session; }
    const QString &email() const { return m_email; }
    const QString &password() const { return m_password; }
    bool showPassword() const { return m_showPassword; }
    bool resetDone() const { return m_resetDone; }

    void setEmail(const QString &email);
    void setPassword(const QString &password);
    void setShowPassword(bool show);

    // The sign-in button's state.
    bool canSubmit() const;
    // Starts the sign-in with the fields unchanged; checks nothing (Return in
    // the password field signs in whatever the button's state).
    void submit();
    // A reset finished: show the note and empty the password.
    void resetFinished();

signals:
    void emailChanged();
    void passwordChanged();
    void showPasswordChanged();
    void resetDoneChanged();

private:
    QPointer<Session> m_session;
    QString m_email;
    QString m_password;
    bool m_showPassword = false;
    bool m_resetDone = false;
};

// One presentation of the reset sheet. The e-mail is the sign-in screen's;
// a request still running when the sheet closes finishes and reports.
class PasswordResetModel : public QObject {
    Q_OBJECT
public:
    explicit PasswordResetModel(LoginModel *login, QObject *parent = nullptr);

    QString email() const;
    void setEmail(const QString &email);
    bool sent() const { return m_sent; }
    const QString &code() const { return m_code; }
    const QString &newPassword() const { return m_newPassword; }
    const QString &confirmPassword() const { return m_confirmPassword; }
    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }

    // Every change of the code goes through the code filter.
    void setCode(const QString &code);
    void setNewPassword(const QString &password);
    void setConfirmPassword(const QString &password);

    bool canSend() const;
    bool canSave() const;

    // Asks for a code to be mailed to the trimmed e-mail.
    QCoro::Task<void> send();
    // Checks locally, then sets the new password.
    QCoro::Task<void> save();

signals:
    void emailChanged();
    void sentChanged();
    void codeChanged();
    void newPasswordChanged();
    void confirmPasswordChanged();
    void busyChanged();
    void errorChanged();
    void focusCodeRequested();
    void finished();         // the reset succeeded (before the sheet closes)
    void dismissRequested(); // close the sheet

private:
    void setBusy(bool busy);
    void setError(std::optional<QString> error);
    // Awaits one call of the sheet. A failure is shown and lowers the busy
    // flag; true when the call went through and the model still lives. An
    // answer that never came shows `unknown` (the outcome is unknown).
    QCoro::Task<bool> succeeded(QCoro::Task<void> call, QString unknown);

    QPointer<LoginModel> m_login;
    bool m_sent = false;
    QString m_code;
    QString m_newPassword;
    QString m_confirmPassword;
    bool m_busy = false;
    bool m_outcomeUnknown = false; // the last call's answer never came
    std::optional<QString> m_error;
};
