/*
 * Shows a two-step form over a PasswordResetModel that holds the state. Typing goes into the model
 * through its setters, buttons launch its send() and save(), and its change signals lead back to
 * refresh(), which rewrites the widgets from the model. Nothing here moves to step 2 directly: the
 * page follows the model's sent() flag. The sheet ends through finished(), with 0 for a cancel and
 * 1 when the model asks to be dismissed.
 */
#include "root/PasswordResetView.h"

#include "base/Launch.h"
#include "shell/LoginModel.h"
#include "ui/Spinner.h"
#include "ui/StyledLooks.h"
#include "ui/Theme.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using Ui::Theme;

namespace {
// Plain text format matters because refresh() puts the typed e-mail address into one of these
// labels; markup characters in it are shown as they are.
QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::systemFont(13));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Theme::secondaryText());
    label->setPalette(pal);
    return label;
}

// The object name is a stable handle for finding the field from outside. A masked field shows the
// style's password character instead of the typed text.
QLineEdit *field(const QString &placeholder, const char *name, bool masked, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(placeholder);
    edit->setFont(Theme::systemFont(14));
    Ui::setFieldLook(edit, Ui::largeFieldLook());
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QPushButton *button(const QString &text, const char *name, bool primary, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->setFont(Theme::systemFont(13, primary ? QFont::DemiBold : QFont::Normal));
    // A little less padding than the kit's 12: the three buttons of step 2
    // ("Отмена", "Прислать ещё раз", "Сохранить пароль") then fit whole in
    // the sheet's 372 between its insets.
    Ui::ButtonLook look = Ui::buttonLook(primary ? Ui::ButtonRole::prominent : Ui::ButtonRole::bordered);
    look.padding = {9, 0, 9, 0};
    Ui::setButtonLook(b, look);
    // Polishing first applies the font and look, so the size hint measured next already includes
    // them. Taking that width as the minimum keeps a tight row from cutting the label.
    b->ensurePolished();
    b->setMinimumWidth(b->sizeHint().width());
    return b;
}

} // namespace

PasswordResetView::PasswordResetView(PasswordResetModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("passwordResetSheet"));
    // 420 wide in all, the inset included; the card's face is the sheet.
    setFixedWidth(420);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Theme::primaryText());
    setPalette(pal);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);

    auto *title = new QLabel(QStringLiteral("Восстановление пароля"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Theme::systemFont(20, QFont::Bold));
    QPalette titlePal = title->palette();
    titlePal.setColor(QPalette::WindowText, Theme::brand());
    title->setPalette(titlePal);
    column->addWidget(title);

    m_steps = new QStackedWidget(this);
    // 372 is what the 420 sheet leaves between its side insets: 420 - 24 - 24. The error label and
    // the button row use the same width, so a change of the inset or the sheet has to reach all
    // three.
    m_steps->setFixedWidth(372);
    auto *step1 = new QWidget(m_steps);
    auto *step1Layout = new QVBoxLayout(step1);
    step1Layout->setContentsMargins(0, 0, 0, 0);
    step1Layout->setSpacing(14);
    step1Layout->addWidget(note(QStringLiteral("Пришлём на почту код из шести цифр. Код действует 15 минут."), step1));
    m_email = field(QStringLiteral("Email"), "resetEmailField", false, step1);
    step1Layout->addWidget(m_email);
    step1Layout->addStretch(1);
    m_steps->addWidget(step1);

    auto *step2 = new QWidget(m_steps);
    auto *step2Layout = new QVBoxLayout(step2);
    step2Layout->setContentsMargins(0, 0, 0, 0);
    step2Layout->setSpacing(14);
    m_sentText = note(QString(), step2);
    step2Layout->addWidget(m_sentText);
    m_code = field(QStringLiteral("Код из письма"), "codeField", false, step2);
    m_code->setAlignment(Qt::AlignCenter);
    QFont codeFont = Theme::systemFont(22, QFont::DemiBold);
    // Only the family is replaced by the system's fixed-width one, so digits line up; the size of
    // 22 and the weight set before stay. This font also replaces the 14 that field() gave.
    codeFont.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    m_code->setFont(codeFont);
    step2Layout->addWidget(m_code);
    m_newPassword = field(QStringLiteral("Новый пароль (минимум 6 символов)"), "newPasswordField", true, step2);
    step2Layout->addWidget(m_newPassword);
    m_confirm = field(QStringLiteral("Повторите пароль"), "confirmPasswordField", true, step2);
    step2Layout->addWidget(m_confirm);
    m_steps->addWidget(step2);
    column->addWidget(m_steps);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("resetErrorLabel"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(Theme::systemFont(13));
    m_error->setFixedWidth(372);
    QPalette errPal = m_error->palette();
    errPal.setColor(QPalette::WindowText, Theme::red());
    m_error->setPalette(errPal);
    column->addWidget(m_error);

    auto *rowHost = new QWidget(this);
    rowHost->setObjectName(QStringLiteral("resetButtonRow"));
    rowHost->setFixedWidth(372);
    m_buttons = rowHost;
    // The button row and the spinner share the grid's single cell. The spinner therefore lies over
    // the middle of the row, and showing or hiding it moves no button.
    auto *grid = new QGridLayout(rowHost);
    grid->setContentsMargins(0, 4, 0, 0);
    auto *row = new QHBoxLayout();
    row->setSpacing(6);
    m_cancel = button(QStringLiteral("Отмена"), "cancelButton", false, rowHost);
    row->addWidget(m_cancel);
    row->addStretch(1);
    m_send = button(QStringLiteral("Прислать код"), "sendButton", true, rowHost);
    m_resend = button(QStringLiteral("Прислать ещё раз"), "resendButton", false, rowHost);
    m_save = button(QStringLiteral("Сохранить пароль"), "saveButton", true, rowHost);
    row->addWidget(m_send);
    row->addWidget(m_resend);
    row->addWidget(m_save);
    grid->addLayout(row, 0, 0);
    m_spinner = new Ui::Spinner(16, rowHost);
    // The spinner is set running once; from then on refresh() only changes its visibility.
    m_spinner->setRunning(true);
    grid->addWidget(m_spinner, 0, 0, Qt::AlignCenter);
    column->addWidget(rowHost);

    // Return in the e-mail field does nothing; in the repetition it saves.
    connect(m_email, &QLineEdit::textEdited, m_model, &PasswordResetModel::setEmail);
    // textEdited reports typing but not setText(), so when refresh() writes a field, the value
    // isn't sent back to the model.
    connect(m_code, &QLineEdit::textEdited, m_model, &PasswordResetModel::setCode);
    connect(m_newPassword, &QLineEdit::textEdited, m_model, &PasswordResetModel::setNewPassword);
    connect(m_confirm, &QLineEdit::textEdited, m_model, &PasswordResetModel::setConfirmPassword);
    connect(m_confirm, &QLineEdit::returnPressed, this, &PasswordResetView::runSave);
    connect(m_cancel, &QPushButton::clicked, this, &PasswordResetView::reject);
    connect(m_send, &QPushButton::clicked, this, &PasswordResetView::runSend);
    connect(m_resend, &QPushButton::clicked, this, &PasswordResetView::runSend);
    connect(m_save, &QPushButton::clicked, this, &PasswordResetView::runSave);
    // The model can't reach widgets, so it asks by signal for the cursor to be put in the code
    // field.
    connect(m_model, &PasswordResetModel::focusCodeRequested, this, [this] { m_code->setFocus(); });
    connect(m_model, &PasswordResetModel::dismissRequested, this, &PasswordResetView::accept);
    // The listed signals share one member pointer type, which the braced list needs to deduce its
    // element type. A signal with other arguments would need its own connect.
    for (auto signal : {&PasswordResetModel::emailChanged, &PasswordResetModel::sentChanged,
                        &PasswordResetModel::codeChanged, &PasswordResetModel::newPasswordChanged,
                        &PasswordResetModel::confirmPasswordChanged, &PasswordResetModel::busyChanged,
                        &PasswordResetModel::errorChanged})
        connect(m_model, signal, this, &PasswordResetView::refresh);
    // The first call brings the widgets in line with whatever the model already holds; until then
    // both steps' buttons would be visible together.
    refresh();
}

// Serves both the first request and "Прислать ещё раз". The task is launched and not waited for:
// its outcome reaches the sheet through the model's signals.
void PasswordResetView::runSend()
{
    Lumera::launch(m_model->send(), "password reset code");
}

void PasswordResetView::runSave()
{
    Lumera::launch(m_model->save(), "password reset");
}

// Sets the whole sheet from the model at every change, whichever signal came, so it has to be
// cheap and give the same result when repeated.
void PasswordResetView::refresh()
{
    const bool sent = m_model->sent();
    m_steps->setCurrentIndex(sent ? 1 : 0);
    // A stack's own size hint covers its largest page. Fixing the height to the current page keeps
    // step 1, with one field, from taking the room of step 2, with three.
    m_steps->setFixedHeight(m_steps->currentWidget()->sizeHint().height());
    // Writing only on a difference matters while typing: setText() moves the cursor to the end, so
    // an edit in the middle of the text would lose its place. The other fields are compared for
    // the same reason.
    if (m_email->text() != m_model->email())
        m_email->setText(m_model->email());
    m_sentText->setText(QStringLiteral("Код отправлен на ") + m_model->email()
                        + QStringLiteral(". Введите его и придумайте новый пароль."));
    if (m_code->text() != m_model->code())
        m_code->setText(m_model->code());
    if (m_newPassword->text() != m_model->newPassword())
        m_newPassword->setText(m_model->newPassword());
    if (m_confirm->text() != m_model->confirmPassword())
        m_confirm->setText(m_model->confirmPassword());

    const auto &error = m_model->error();
    // With no error the label is hidden as well as emptied, so the column leaves no gap for it.
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());

    m_send->setVisible(!sent);
    m_resend->setVisible(sent);
    m_save->setVisible(sent);
    // The first send depends on the model's canSend(), while a repeat only waits for the running
    // request to end. Both of these buttons get their state here even when hidden, so it is
    // already right when the step changes.
    m_send->setEnabled(m_model->canSend());
    m_resend->setEnabled(!m_model->busy());
    m_save->setEnabled(m_model->canSave());
    m_spinner->setVisible(m_model->busy());
}
