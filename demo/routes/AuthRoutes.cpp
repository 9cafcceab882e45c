// Sign-in, password reset by an e-mailed code, and the own profile.
#include "Routes.h"

#include <QRandomGenerator>
#include <cstdio>

namespace Demo {

namespace {

// ---- handlers

void login(Call &c)
{
    const QJsonObject b = c.body();
    // The school is checked before the account, so a wrong slug gives 404 whatever the e-mail and
    // password are.
    if (b.value("slug").toString() != c.school.slug)
        return c.error(404, QStringLiteral("Школа не найдена"));
    Account *a = c.school.accountByEmail(b.value("email").toString());
    // An unknown e-mail and a wrong password get the same answer, so the reply does not tell which
    // one was wrong.
    if (!a || a->password != b.value("password").toString())
        return c.error(401, QStringLiteral("Неверный e-mail или пароль"));
    const QString token = c.school.issueToken(a->id);
    QJsonObject answer{{"token", token}, {"user", a->toJson()}};
    c.json(answer);
}

void requestResetCode(Call &c)
{
    const QJsonObject b = c.body();
    const QString email = b.value("email").toString();
    if (email.isEmpty())
        return c.error(400, QStringLiteral("Укажите e-mail"));
    // Only a known account gets a code, but the answer below is the same either way.
    if (Account *a = c.school.accountByEmail(email)) {
        // The upper bound is excluded, so the code runs from 100000 to 999999 and has six digits.
        const QString code = QString::number(QRandomGenerator::global()->bounded(100000, 1000000));
        // Stored under the lower-cased e-mail, the form resetPassword looks it up by. A new
        // request replaces the code before it.
        c.school.resetCodes.insert(a->email.toLower(), code);
        std::fprintf(stderr, "[demo] password reset code for %s: %s\n", qPrintable(a->email), qPrintable(code));
        std::fflush(stderr);
    }
    c.json(QJsonObject{{"ok", true}});
}

void resetPassword(Call &c)
{
    const QJsonObject b = c.body();
    const QString email = b.value("email").toString().toLower();
    const QString code = b.value("code").toString();
    const QString password = b.value("password").toString();
    Account *a = c.school.accountByEmail(email);
    // The test for an empty stored code is needed: without it, an account that never asked for a
    // code would match an empty code in the request.
    if (!a || c.school.resetCodes.value(email).isEmpty() || c.school.resetCodes.value(email) != code)
        return c.error(400, QStringLiteral("Неверный или устаревший код"));
    // Returns before the code is removed, so the same code can be sent again with a longer
    // password.
    if (password.size() < 6)
        return c.json(QJsonObject{{"message", QJsonArray{QStringLiteral("Пароль должен быть не короче 6 символов")}}}, 400);
    a->password = password;
    // Removed after the change, so a code works once.
    c.school.resetCodes.remove(email);
    c.json(QJsonObject{{"ok", true}});
}

void me(Call &c)
{
    c.json(QJsonObject{{"user", c.user->toJson()}});
}

} // namespace

void addAuthRoutes(Router &router)
{
    router.open("POST", QStringLiteral("/api/auth/login"), login);
    router.open("POST", QStringLiteral("/api/auth/request-password-reset-code"), requestResetCode);
    router.open("POST", QStringLiteral("/api/auth/reset-password-code"), resetPassword);
    router.user("GET", QStringLiteral("/api/auth/me"), me);
}

} // namespace Demo
