/*
 * Holds the input rules and state behind signing in and resetting a password. The reset model
 * reads and writes its e-mail through the login model, so both show one value and a change made
 * through either is announced by both. `send` and `save` each raise the busy flag, start a service
 * call and await it through `succeeded`, which reports failures itself; only a true result lets
 * them go on to touch the model.
 */
#include "shell/LoginModel.h"

#include "api/Auth.h"
#include "api/WriteCheck.h"
#include "base/Error.h"
#include "base/Launch.h"
#include "shell/Session.h"

#include <QTextBoundaryFinder>

namespace SignInRules {

namespace {
// Grapheme boundaries of `text`, start to end.
QList<qsizetype> graphemeBounds(const QString &text)
{
    // Begins with 0, so a text of n clusters gives n + 1 bounds and an empty one just {0}.
    QList<qsizetype> bounds{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        bounds.append(finder.position());
    if (bounds.last() != text.size())
        bounds.append(text.size());
    return bounds;
}

char32_t firstCodePoint(QStringView text)
{
    if (text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}
} // namespace

qsizetype visibleLength(const QString &text)
{
    if (text.isEmpty())
        return 0;
    return graphemeBounds(text).size() - 1;
}

QString filterResetCode(const QString &value)
{
    // A character counts as a number by its first code point.
    QString kept;
    const QList<qsizetype> bounds = graphemeBounds(value);
    qsizetype count = 0;
    for (qsizetype i = 0; i + 1 < bounds.size(); ++i) {
        const QStringView grapheme = QStringView(value).mid(bounds[i], bounds[i + 1] - bounds[i]);
        if (!grapheme.isEmpty() && QChar::isNumber(firstCodePoint(grapheme))) {
            kept += grapheme;
            ++count;
        }
    }
    if (kept == value && count <= 6)
        return value;
    // The kept text is split anew, since clusters that now stand side by side may join. Seven
    // bounds mark six clusters, so "12-34 5678" keeps "12345678", finds nine bounds and is cut at
    // keptBounds[6], giving "123456".
    const QList<qsizetype> keptBounds = graphemeBounds(kept);
    return keptBounds.size() > 7 ? kept.left(keptBounds[6]) : kept;
}

QString trimResetEmail(const QString &email)
{
    // For a text of blanks alone `from` reaches `to`, the second loop does not run and the result
    // is empty.
    qsizetype from = 0, to = email.size();
    while (from < to && isSpaceOrTab(email[from]))
        ++from;
    while (to > from && isSpaceOrTab(email[to - 1]))
        --to;
    return email.mid(from, to - from);
}

std::optional<QString> checkNewPassword(const QString &password, const QString &confirmation)
{
    // Length is judged first, so a short password that also differs from its confirmation gets the
    // length message.
    if (visibleLength(password) < 6)
        return QStringLiteral("Пароль должен быть минимум 6 символов");
    if (password != confirmation)
        return QStringLiteral("Пароли не совпадают");
    return std::nullopt;
}

bool canSubmit(bool loading, const QString &email, const QString &password)
{
    return !loading && !email.isEmpty() && !password.isEmpty();
}

bool canSendCode(bool busy, const QString &email)
{
    return !busy && !trimResetEmail(email).isEmpty();
}

bool canSavePassword(bool busy, const QString &code, const QString &newPassword)
{
    // Codes set through setCode hold at most six clusters, so for them this asks for exactly six.
    return !busy && visibleLength(code) >= 6 && !newPassword.isEmpty();
}

} // namespace SignInRules

// --- LoginModel ---

LoginModel::LoginModel(Session *session, QObject *parent) : QObject(parent), m_session(session) {}

void LoginModel::setEmail(const QString &email)
{
    if (email == m_email)
        return;
    m_email = email;
    emit emailChanged();
}

void LoginModel::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    emit passwordChanged();
}

void LoginModel::setShowPassword(bool show)
{
    if (show == m_showPassword)
        return;
    m_showPassword = show;
    emit showPasswordChanged();
}

bool LoginModel::canSubmit() const
{
    // A session that is gone counts as not loading, which leaves the two fields to decide.
    return SignInRules::canSubmit(m_session && m_session->loading(), m_email, m_password);
}

void LoginModel::submit()
{
    if (m_session)
        Lumera::launch(m_session->login(m_email, m_password), "sign-in");
}

void LoginModel::resetFinished()
{
    // The note's flag is set before the password is emptied, so passwordChanged listeners already
    // see resetDone() as true.
    m_resetDone = true;
    emit resetDoneChanged();
    setPassword(QString());
}

// --- PasswordResetModel ---

PasswordResetModel::PasswordResetModel(LoginModel *login, QObject *parent) : QObject(parent), m_login(login)
{
    if (m_login)
        connect(m_login, &LoginModel::emailChanged, this, &PasswordResetModel::emailChanged);
}

QString PasswordResetModel::email() const
{
    return m_login ? m_login->email() : QString();
}

void PasswordResetModel::setEmail(const QString &email)
{
    if (m_login)
        m_login->setEmail(email);
}

void PasswordResetModel::setCode(const QString &code)
{
    // Emits even when the filter gives back the old code: typing "12a" over "12" leaves m_code as
    // it was, yet a field showing the "a" is told to read it again.
    const QString kept = SignInRules::filterResetCode(code);
    m_code = kept;
    emit codeChanged();
}

void PasswordResetModel::setNewPassword(const QString &password)
{
    m_newPassword = password;
    emit newPasswordChanged();
}

void PasswordResetModel::setConfirmPassword(const QString &password)
{
    m_confirmPassword = password;
    emit confirmPasswordChanged();
}

bool PasswordResetModel::canSend() const
{
    return SignInRules::canSendCode(m_busy, email());
}

bool PasswordResetModel::canSave() const
{
    return SignInRules::canSavePassword(m_busy, m_code, m_newPassword);
}

void PasswordResetModel::setBusy(bool busy)
{
    m_busy = busy;
    emit busyChanged();
}

void PasswordResetModel::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    emit errorChanged();
}

QCoro::Task<bool> PasswordResetModel::succeeded(QCoro::Task<void> call, QString unknown)
{
    // The model can be destroyed while the call is suspended, so members are touched only after
    // `self` is checked; `unknown` is a by-value parameter and lives in the coroutine frame.
    QPointer<PasswordResetModel> self(this);
    try {
        co_await std::move(call);
    } catch (const std::exception &failure) {
        if (self) {
            // The service may have done it: nothing here can read it back,
            // so the sheet says what may have happened instead of a failure.
            m_outcomeUnknown = Api::outcomeUnknown(failure);
            setError(m_outcomeUnknown ? unknown : Lumera::describe(failure));
            setBusy(false);
        }
        co_return false;
    }
    // On success the busy flag stays up, and the caller lowers it after its own steps.
    co_return !self.isNull();
}

QCoro::Task<void> PasswordResetModel::send()
{
    setBusy(true);
    setError(std::nullopt);
    QCoro::Task<void> request = Api::requestPasswordReset(SignInRules::trimResetEmail(email()));
    // The step stays as it was: in step 1 a code that may have come is
    // entered after the next send (the newest letter), in step 2 in its field.
    const QString unknown = m_sent
        ? QStringLiteral("Не удалось подтвердить отправку письма: код мог уже прийти. Проверьте почту; "
                         "если письма нет, отправьте код ещё раз.")
        : QStringLiteral("Не удалось подтвердить отправку письма: код мог уже прийти. Отправьте код ещё раз "
                         "и введите код из последнего письма.");
    QCoro::Task<bool> outcome = succeeded(std::move(request), unknown);
    // False covers both a reported failure and a destroyed model, so nothing of `this` may be used
    // on that path.
    if (!co_await std::move(outcome))
        co_return;
    m_sent = true;
    emit sentChanged();
    emit focusCodeRequested();
    setBusy(false);
}

QCoro::Task<void> PasswordResetModel::save()
{
    // A failed local check returns before the busy flag is raised, so there is nothing to lower.
    setError(std::nullopt);
    if (auto problem = SignInRules::checkNewPassword(m_newPassword, m_confirmPassword)) {
        setError(*problem);
        co_return;
    }
    setBusy(true);
    QCoro::Task<void> request = Api::resetPassword(SignInRules::trimResetEmail(email()), m_code, m_newPassword);
    QCoro::Task<bool> outcome = succeeded(
        std::move(request), QStringLiteral("Не удалось подтвердить смену пароля: он мог уже смениться. Попробуйте войти "
                                           "с новым паролем; если не получится, запросите код ещё раз."));
    if (!co_await std::move(outcome))
        co_return;
    if (m_login)
        m_login->resetFinished();
    // setBusy still runs on the model after both signals, so a slot that closes the sheet must not
    // delete the model at once.
    emit finished();
    emit dismissRequested();
    setBusy(false);
}
