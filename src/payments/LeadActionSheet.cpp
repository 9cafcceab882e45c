#include "payments/LeadActionSheet.h"

#include "ui/ElidedLabel.h"

#include "base/Launch.h"
#include "ui/StyledLooks.h"
#include "ui/Theme.h"
#include "ui/Looks.h"
#include "ui/UnconfirmedLine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using Ui::Theme;

namespace Payments {

LeadActionSheet::LeadActionSheet(LeadActionModel &model, Models::AdminUnpaidItem item, LeadActionKind kind,
                                 std::function<void()> close, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_item(std::move(item))
    , m_kind(kind)
    , m_close(std::move(close))
{
    setObjectName(QStringLiteral("leadActionSheet"));
    setFixedWidth(380); // the buttons row sets the sheet's width
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 0);
    col->setSpacing(12);

    auto *title = new QLabel(leadActionTitle(kind), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Theme::font(Ui::TextStyle::headline));
    col->addWidget(title);
    // The client and the product in one line, ending in "…" when longer than the sheet.
    auto *subtitle = Ui::elidedLabel(leadActionSubtitle(m_item), Theme::font(Ui::TextStyle::caption),
                                     Theme::secondaryText(), this);
    col->addWidget(subtitle);

    m_input = new QLineEdit(this);
    m_input->setPlaceholderText(leadActionPlaceholder(kind));
    m_input->setText(m_model.text(kind));
    Ui::setFieldLook(m_input, Ui::fieldLook());
    setFocusProxy(m_input);
    col->addWidget(m_input);

    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(Theme::font(Ui::TextStyle::caption));
    Ui::setTextColor(m_error, Theme::red());
    col->addWidget(m_error);
    m_unconfirmed = new Ui::UnconfirmedLine(this);
    col->addWidget(m_unconfirmed);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 16);
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    Ui::setButtonRole(m_cancel, Ui::ButtonRole::bordered);
    m_save = new QPushButton(QStringLiteral("Сохранить"), this);
    Ui::setButtonRole(m_save, Ui::ButtonRole::prominent);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    col->addLayout(buttons);

    connect(m_input, &QLineEdit::textEdited, this, [this](const QString &text) { m_model.setText(m_kind, text); });
    connect(m_input, &QLineEdit::returnPressed, this, &LeadActionSheet::save);
    connect(m_save, &QPushButton::clicked, this, &LeadActionSheet::save);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_model.cancel(); });
    connect(&m_model, &LeadActionModel::savingChanged, this, &LeadActionSheet::sync);
    connect(&m_model, &LeadActionModel::errorChanged, this, &LeadActionSheet::sync);
    connect(&m_model, &LeadActionModel::textChanged, this, &LeadActionSheet::sync);
    connect(&m_model, &LeadActionModel::targetsChanged, this, [this] {
        const auto &target = m_kind == LeadActionKind::task ? m_model.taskTarget() : m_model.noteTarget();
        if (!target && m_close && !m_closed)
            m_close();
    });
    sync();
}

void LeadActionSheet::sync()
{
    if (m_input->text() != m_model.text(m_kind))
        m_input->setText(m_model.text(m_kind));
    m_save->setText(m_model.saving() ? QStringLiteral("Сохраняю…") : QStringLiteral("Сохранить"));
    // Disabled only for the look; the model itself refuses a busy or blank save.
    m_save->setEnabled(m_model.canSave(m_kind));
    Ui::showWriteNote(m_model.error(), m_error, m_unconfirmed);
}

void LeadActionSheet::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hidden itself, not with the window around it.
    if (isHidden() && !m_closed) {
        m_closed = true;
        emit closed();
    }
}

void LeadActionSheet::save()
{
    // Always to the model: it refuses a blank save and sends nothing while
    // one runs, and a press on a save whose answer never came checks it now.
    Lumera::launch(m_model.save(m_item, m_kind), "lead action save");
}

} // namespace Payments
