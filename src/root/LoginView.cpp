/*
 * Lays out the sign-in card and ties it to a login model and the session. Typing goes from the
 * fields into the model; the model's and the session's change signals all lead to refresh(), which
 * writes the whole visible state back, so no handler updates a widget on its own. The password
 * reset opens as a sheet in a host that covers the screen. Its model is separate from the sheet
 * and may outlive it, so that closing the sheet does not cut off a running request.
 */
#include "root/LoginView.h"

#include "shell/LoginModel.h"
#include "root/PasswordResetView.h"
#include "shell/Session.h"
#include "ui/BrandPage.h"
#include "ui/Buttons.h"
#include "ui/CardFrame.h"
#include "ui/IconRegistry.h"
#include "ui/SmallParts.h"
#include "ui/StyledLooks.h"
#include "ui/Theme.h"
#include "window/Overlays.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using Ui::plainLabel;
using Ui::Theme;

namespace {

QFont textFont(int px, QFont::Weight weight = QFont::Normal)
{
    return Theme::systemFont(px, weight);
}

} // namespace

LoginView::LoginView(Session *session, QWidget *parent)
    : QWidget(parent), m_session(session), m_model(new LoginModel(session, this))
{
    Ui::CardFrame *card = Ui::centredBrandCard(this, 24);

    auto *stack = new QVBoxLayout(card);
    // The padding is counted on top of the margin kept for the card's shadow.
    stack->setContentsMargins(card->shadowMargins() + QMargins(36, 36, 36, 36));
    stack->setSpacing(18);
    stack->setAlignment(Qt::AlignHCenter);

    auto *cap = new QLabel(card);
    cap->setPixmap(Ui::Icons::pixmap(QStringLiteral("graduationcap.fill"), Theme::brand(), 48, devicePixelRatioF()));
    stack->addWidget(cap, 0, Qt::AlignHCenter);

    auto *title = plainLabel(QStringLiteral("Лумера"), textFont(30, QFont::Bold), Theme::brand(), card);
    stack->addWidget(title, 0, Qt::AlignHCenter);
    auto *subtitle = plainLabel(QStringLiteral("Вход в админку (Linux)"), textFont(14), Theme::secondaryText(), card);
    stack->addWidget(subtitle, 0, Qt::AlignHCenter);
    stack->addSpacing(-8);

    auto *fields = new QWidget(card);
    fields->setFixedWidth(300);
    auto *fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    fieldsLayout->setSpacing(10);
    m_email = new QLineEdit(fields);
    m_email->setObjectName(QStringLiteral("emailField"));
    m_email->setPlaceholderText(QStringLiteral("Email"));
    m_email->setFont(textFont(14));
    Ui::setFieldLook(m_email, Ui::largeFieldLook());
    fieldsLayout->addWidget(m_email);

    auto *passwordRow = new QHBoxLayout();
    passwordRow->setSpacing(6);
    m_password = new QLineEdit(fields);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setPlaceholderText(QStringLiteral("Пароль"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setFont(textFont(14));
    Ui::setFieldLook(m_password, Ui::largeFieldLook());
    passwordRow->addWidget(m_password, 1);
    m_eye = new Ui::IconButton(QStringLiteral("eye"), fields);
    m_eye->setIconSize(18);
    m_eye->setTint(Theme::secondaryText());
    m_eye->setCursor(Qt::PointingHandCursor);
    // Focus by Tab only: a click on the eye leaves the cursor in the password field, so typing can
    // go on.
    m_eye->setFocusPolicy(Qt::TabFocus);
    m_eye->setObjectName(QStringLiteral("eyeButton"));
    passwordRow->addWidget(m_eye);
    fieldsLayout->addLayout(passwordRow);
    stack->addWidget(fields, 0, Qt::AlignHCenter);

    m_error = plainLabel(QString(), textFont(13), Theme::red(), card);
    m_error->setObjectName(QStringLiteral("errorLabel"));
    // A fixed width gives the wrapped text a definite line length, the same 300 px as the fields.
    // While hidden, the label takes no room in the stack.
    m_error->setFixedWidth(300);
    m_error->setWordWrap(true);
    stack->addWidget(m_error, 0, Qt::AlignHCenter);

    m_note = plainLabel(QStringLiteral("Пароль изменён. Войдите с новым."), textFont(13), Theme::green(), card);
    m_note->setObjectName(QStringLiteral("resetNote"));
    m_note->setFixedWidth(300);
    m_note->setWordWrap(true);
    stack->addWidget(m_note, 0, Qt::AlignHCenter);

    m_submit = new Ui::BusyButton(QStringLiteral("Войти"), 280, card);
    m_submit->setObjectName(QStringLiteral("signInButton"));
    m_submit->setFont(textFont(15, QFont::DemiBold));
    Ui::setButtonLook(m_submit, Ui::largeButtonLook(Ui::ButtonRole::prominent));
    stack->addWidget(m_submit, 0, Qt::AlignHCenter);

    m_forgot = new QPushButton(QStringLiteral("Забыли пароль?"), card);
    m_forgot->setObjectName(QStringLiteral("forgotButton"));
    m_forgot->setFont(textFont(13));
    Ui::setButtonRole(m_forgot, Ui::ButtonRole::link);
    m_forgot->setCursor(Qt::PointingHandCursor);
    m_forgot->setFlat(true);
    m_forgot->setAutoDefault(false);
    stack->addWidget(m_forgot, 0, Qt::AlignHCenter);

    // Created after the card, so it lies above it among the siblings. No layout holds it, which is
    // why its geometry is set by hand here, on opening and on each resize.
    m_sheets = new Window::SheetHost(this);
    m_sheets->setGeometry(rect());
    // Escape (and nothing else beside the sheet) closes it, as "Отмена" does.
    connect(m_sheets, &Window::SheetHost::closeRequested, this, [this] {
        if (m_sheet)
            m_sheet->reject();
    });

    // textEdited fires for the user's typing but not for setText(), so refresh() can write into
    // the fields without sending the text back to the model.
    connect(m_email, &QLineEdit::textEdited, m_model, &LoginModel::setEmail);
    connect(m_password, &QLineEdit::textEdited, m_model, &LoginModel::setPassword);
    // Return reaches the same slot as the button and does not depend on the button being enabled.
    connect(m_password, &QLineEdit::returnPressed, m_model, &LoginModel::submit);
    connect(m_submit, &QPushButton::clicked, m_model, &LoginModel::submit);
    connect(m_eye, &QAbstractButton::clicked, this, [this] { m_model->setShowPassword(!m_model->showPassword()); });
    connect(m_forgot, &QPushButton::clicked, this, &LoginView::openReset);

    // The loop works because these signals share one signature; one with parameters would need its
    // own connect.
    for (auto signal : {&LoginModel::emailChanged, &LoginModel::passwordChanged, &LoginModel::showPasswordChanged,
                        &LoginModel::resetDoneChanged})
        connect(m_model, signal, this, &LoginView::refresh);
    if (m_session) {
        connect(m_session, &Session::loadingChanged, this, &LoginView::refresh);
        connect(m_session, &Session::errorChanged, this, &LoginView::refresh);
    }
    // Sets the first state: until this runs, the error and the reset note are both visible.
    refresh();
}

void LoginView::refresh()
{
    // Written only when different, because setText() moves the cursor to the end. Typing "x" in
    // the middle of "abcd" changes the model, which calls back here; the texts are equal by then
    // and the cursor stays after the "x".
    if (m_email->text() != m_model->email())
        m_email->setText(m_model->email());
    if (m_password->text() != m_model->password())
        m_password->setText(m_model->password());
    const bool shown = m_model->showPassword();
    m_password->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    m_eye->setSymbol(shown ? QStringLiteral("eye.slash") : QStringLiteral("eye"));
    m_eye->setToolTip(shown ? QStringLiteral("Скрыть пароль") : QStringLiteral("Показать пароль"));

    const std::optional<QString> error = m_session ? m_session->error() : std::nullopt;
    m_error->setText(error.value_or(QString()));
    // Visibility follows whether there is an error, not whether its text is empty. Without a
    // session there is none.
    m_error->setVisible(error.has_value());
    m_note->setVisible(m_model->resetDone());

    m_submit->setBusy(m_session && m_session->loading());
    m_submit->setEnabled(m_model->canSubmit());
}

void LoginView::openReset()
{
    // One sheet at a time: a second call while it is open changes nothing.
    if (m_sheet)
        return;
    // Owned by the login model rather than by the sheet, so the sheet's end does not delete it.
    // The finished handler below takes care of that.
    auto *model = new PasswordResetModel(m_model, m_model);
    m_sheet = new PasswordResetView(model);
    connect(m_sheet, &PasswordResetView::finished, this, [model](int) {
        // A request still running goes on and reports; the model goes with it.
        if (!model->busy()) {
            model->deleteLater();
            return;
        }
        // The model is the connection's context too, so the connection ends with it. Deletion is
        // deferred because this runs inside the model's own signal.
        QObject::connect(model, &PasswordResetModel::busyChanged, model, [model] {
            if (!model->busy())
                model->deleteLater();
        });
    });
    // The sheet's address is captured by value and only compared, never followed. It tells whether
    // the host still holds this very sheet or has already moved on.
    connect(m_sheet, &PasswordResetView::finished, this, [this, sheet = m_sheet.data()](int) {
        if (m_sheets->content() != sheet)
            return; // closed already
        // Cleared before the host lets go, so from here on openReset() may open a new sheet and a
        // close request finds nothing to reject.
        m_sheet = nullptr;
        // The host owns the sheet and lets it go.
        m_sheets->dismissSheet();
    });
    // The host gets its full size before the sheet is placed in it.
    m_sheets->setGeometry(rect());
    m_sheets->present(QStringLiteral("passwordReset"), m_sheet);
    // Focus is moved after presenting, so the user can type the address straight away. If no field
    // has this name, focus is left alone.
    if (auto *email = m_sheet->findChild<QLineEdit *>(QStringLiteral("resetEmailField")))
        email->setFocus(Qt::OtherFocusReason);
}

void LoginView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_sheets->setGeometry(rect());
    // A visible host is raised again so that an open sheet stays above the card.
    if (m_sheets->isVisible())
        m_sheets->raise();
}
