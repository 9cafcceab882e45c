#pragma once

// Sign-in, password reset by an e-mailed code, and the own avatar.

#include "api/Api.h"

namespace Api {

struct LoginResult {
    QString token;
    QString role;
    QString userId;
    QString name;
    friend bool operator==(const LoginResult &, const LoginResult &) = default;
};

// POST /api/auth/login (no Authorization). An answer without a usable token
// fails with "Сервер не вернул токен".
QCoro::Task<LoginResult> login(QString email, QString password);
QCoro::Task<void> requestPasswordReset(QString email);
QCoro::Task<void> resetPassword(QString email, QString code, QString password);
// The signed-in user's avatar address, absolute; never throws.
QCoro::Task<std::optional<QString>> myAvatarUrl(QString token);

// The server's "message" of an error answer: a text, or a list of texts joined with ", ".
std::optional<QString> serverMessage(const QByteArray &body);

// This computer's user-visible name as sent at sign-in ("Mac" when none).
QString deviceName();

} // namespace Api
