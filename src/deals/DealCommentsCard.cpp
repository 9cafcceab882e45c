#include "deals/DealCommentsCard.h"

#include "base/Launch.h"
#include "deals/DealPageModel.h"
#include "deals/DealsLogic.h"
#include "deals/DealsWidgets.h"
#include "ui/StyledLooks.h"
#include "ui/Buttons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Deals {

DealCommentsCard::DealCommentsCard(DealPageModel &model, QWidget *parent)
    : DealCard(QStringLiteral("text.bubble"), QString(), parent), m_model(model)
{
    auto *input = new QHBoxLayout;
    input->setSpacing(6);
    m_field = new QLineEdit(this);
    Ui::setFieldLook(m_field, Ui::fieldLook());
    m_field->setPlaceholderText(QStringLiteral("Комментарий к сделке…"));
    connect(m_field, &QLineEdit::textChanged, &m_model, &DealPageModel::setNewComment);
    // the model refuses a second send while one runs, so Return is safe too
    connect(m_field, &QLineEdit::returnPressed, this, [this] { Lumera::launch(m_model.sendComment(), "deal comment"); });
    input->addWidget(m_field, 1);
    m_send = new Ui::IconButton(QStringLiteral("paperplane.fill"), this);
    m_send->setFixedSize(26, 26);
    m_send->setTint(Ui::Theme::brand());
    connect(m_send, &QAbstractButton::clicked, this, [this] { Lumera::launch(m_model.sendComment(), "deal comment"); });
    input->addWidget(m_send);
    body()->addLayout(input);

    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    body()->addLayout(m_rows);
    refresh();
}

void DealCommentsCard::refresh()
{
    const QList<Api::DealComment> &comments = m_model.comments();
    setTitle(QStringLiteral("Комментарии (%1)").arg(comments.size()));
    if (m_field->text() != m_model.newComment())
        m_field->setText(m_model.newComment());
    m_send->setEnabled(m_model.canSendComment());
    if (m_shown == comments)
        return;
    m_shown = comments;
    clear(m_rows);
    if (comments.isEmpty()) {
        m_rows->addWidget(styledLabel(this, Ui::TextStyle::caption, QFont::Normal, Ui::Theme::tertiaryText(),
                                      QStringLiteral("Нет комментариев")));
        return;
    }
    for (const Api::DealComment &comment : comments) {
        auto *row = new QWidget(this);
        auto *column = new QVBoxLayout(row);
        column->setContentsMargins(0, 3, 0, 3);
        column->setSpacing(1);
        auto *top = new QHBoxLayout;
        top->setSpacing(6);
        top->addWidget(styledLabel(row, Ui::TextStyle::caption, QFont::DemiBold, Ui::Theme::primaryText(), comment.authorName));
        if (comment.createdAt)
            top->addWidget(styledLabel(row, Ui::TextStyle::caption2, QFont::Normal, Ui::Theme::tertiaryText(),
                                       shortDateTime(*comment.createdAt)));
        top->addStretch();
        column->addLayout(top);
        auto *text = styledLabel(row, Ui::TextStyle::callout, QFont::Normal, Ui::Theme::primaryText(), comment.text);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(text);
        m_rows->addWidget(row);
    }
}

} // namespace Deals
