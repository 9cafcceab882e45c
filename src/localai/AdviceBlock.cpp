/*
 * Shows one client's advice state from the runner and starts an exchange from its button. Apart
 * from the message text for copying, the block keeps none of that state: a stateChanged signal for
 * its client leads to render(), which throws the body away and builds a new one from what the
 * runner holds. The header with the button and the spinner stays and is only updated. A block made
 * while a run is going on therefore shows it at once.
 */
#include "localai/AdviceBlock.h"

#include "localai/AdviceRunner.h"
#include "localai/DetailLogic.h"
#include "ui/StyledLooks.h"
#include "ui/CardParts.h"
#include "ui/Spinner.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using Ui::TextStyle;
using Ui::Theme;

namespace LocalAI {

namespace {
QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent, bool wrap = true)
{
    QLabel *l = Ui::textLabel(text, font, color, parent);
    l->setWordWrap(wrap);
    return l;
}

QLabel *heading(const QString &text, const QColor &color, QWidget *parent)
{
    return label(text, Theme::font(TextStyle::caption2, QFont::DemiBold), color, parent, false);
}

// The layout has no parent yet: the caller must give it to a widget or another layout, which then
// owns it. Its margins are zero because the block's column already sets the outer ones.
QVBoxLayout *stack(int spacing)
{
    auto *v = new QVBoxLayout;
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    return v;
}
} // namespace

AdviceBlock::AdviceBlock(AdviceRunner &runner, QString clientId, QString token, QColor accent, QWidget *parent)
    : QWidget(parent), m_runner(runner), m_clientId(std::move(clientId)), m_token(std::move(token)), m_accent(accent)
{
    setObjectName(QStringLiteral("adviceBlock"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(12, 12, 12, 12);
    m_column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(Ui::symbolLabel(QStringLiteral("sparkles"), 14, m_accent, this));
    header->addWidget(label(QStringLiteral("ВЕЛОРИКС"), Theme::font(TextStyle::caption, QFont::DemiBold),
                            Theme::secondaryText(), this, false));
    header->addStretch(1);
    m_spinner = new Ui::Spinner(16, this);
    m_button = new QPushButton(this);
    Ui::setButtonRole(m_button, Ui::ButtonRole::prominent);
    m_button->setObjectName(QStringLiteral("adviceRun"));
    m_button->setDefault(true);
    m_button->setCursor(Qt::PointingHandCursor);
    header->addWidget(m_spinner);
    header->addWidget(m_button);
    m_column->addLayout(header);

    connect(m_button, &QPushButton::clicked, this, [this] { m_runner.start(m_clientId, m_token); });
    // The runner reports on all its clients, so other ids are passed over. With the block as
    // context the connection ends when the block goes, though the runner may live on.
    connect(&m_runner, &AdviceRunner::stateChanged, this, [this](const QString &id) {
        if (id == m_clientId)
            render();
    });
    render();
}

// The method is public and does not check for a message: called while there is none, it still
// empties the clipboard.
void AdviceBlock::copyMessage()
{
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_messageText);
}

void AdviceBlock::render()
{
    const AdviceState state = m_runner.state(m_clientId);
    m_button->setText(runButtonText(state.running, state.advice.has_value()));
    m_button->setEnabled(!state.running);
    m_spinner->setVisible(state.running);
    m_spinner->setRunning(state.running);

    // Deleting the body takes its labels and copy button along and removes it from the column; on
    // the first call the pointer is null and nothing happens. The run button, whose click leads
    // back here through the runner, sits in the header and so is not deleted inside its own
    // signal.
    delete m_body;
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("adviceBody"));
    QVBoxLayout *col = stack(8);
    m_body->setLayout(col);
    m_column->addWidget(m_body);

    // The runner keeps the earlier advice when a new exchange fails, so an error can stand above
    // advice that is still shown below it.
    if (state.error) {
        QLabel *error = label(*state.error, Theme::font(TextStyle::callout), Theme::red(), m_body);
        error->setObjectName(QStringLiteral("adviceError"));
        col->addWidget(error);
    }
    // The hint is for a client with nothing to show at all; during a first run it gives way to the
    // spinner.
    if (!state.advice && !state.running && !state.error) {
        QLabel *hint = label(kAdviceHint, Theme::font(TextStyle::caption), Theme::secondaryText(), m_body);
        hint->setObjectName(QStringLiteral("adviceHint"));
        col->addWidget(hint);
    }
    // Cleared on each pass, so that copyMessage() cannot hand out the text of advice that is no
    // longer shown.
    m_messageText.clear();
    if (state.advice) {
        // The sections below are each left out, heading included, when their part of the advice is
        // empty or absent.
        const AdviceView view = readAdvice(*state.advice);
        if (!view.summary.isEmpty())
            col->addWidget(label(view.summary, Theme::font(TextStyle::callout), Theme::primaryText(), m_body));
        if (!view.opportunities.isEmpty()) {
            QVBoxLayout *s = stack(3);
            s->addWidget(heading(QStringLiteral("ЧТО ЗАМЕТИЛИ"), Theme::secondaryText(), m_body));
            for (const QString &line : view.opportunities)
                s->addWidget(label(line, Theme::font(TextStyle::callout), Theme::primaryText(), m_body));
            col->addLayout(s);
        }
        if (view.product) {
            QVBoxLayout *s = stack(2);
            s->addWidget(heading(QStringLiteral("ЧТО ПРЕДЛОЖИТЬ"), Theme::secondaryText(), m_body));
            s->addWidget(label(view.product->title, Theme::font(TextStyle::callout, QFont::Medium), Theme::primaryText(), m_body));
            if (!view.product->reason.isEmpty())
                s->addWidget(label(view.product->reason, Theme::font(TextStyle::caption), Theme::secondaryText(), m_body));
            col->addLayout(s);
        }
        if (view.message) {
            m_messageText = view.message->text;
            QVBoxLayout *s = stack(6);
            auto *row = new QHBoxLayout;
            row->setSpacing(6);
            row->addWidget(heading(QStringLiteral("ЧТО НАПИСАТЬ"), Theme::secondaryText(), m_body));
            if (view.message->channelLabel)
                row->addWidget(heading(*view.message->channelLabel, m_accent, m_body));
            row->addStretch(1);
            s->addLayout(row);
            QLabel *text = label(view.message->text, Theme::font(TextStyle::callout), Theme::primaryText(), m_body);
            // Lets a part of the message be selected by hand; the button below copies the whole of
            // it.
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            text->setObjectName(QStringLiteral("adviceMessage"));
            s->addWidget(text);
            auto *copy = new QPushButton(QStringLiteral("Скопировать текст"), m_body);
            Ui::setButtonRole(copy, Ui::ButtonRole::bordered);
            copy->setObjectName(QStringLiteral("adviceCopy"));
            copy->setFont(Theme::font(TextStyle::caption));
            copy->setCursor(Qt::PointingHandCursor);
            // The sender belongs to the body and dies with it, so repeated renders do not pile up
            // connections.
            connect(copy, &QPushButton::clicked, this, &AdviceBlock::copyMessage);
            s->addWidget(copy, 0, Qt::AlignLeft);
            col->addLayout(s);
        }
        if (!view.warnings.isEmpty()) {
            QVBoxLayout *s = stack(2);
            s->addWidget(heading(QStringLiteral("ПРОВЕРЬТЕ ПЕРЕД ОТПРАВКОЙ"), Theme::orange(), m_body));
            for (const QString &line : view.warnings)
                s->addWidget(label(line, Theme::font(TextStyle::caption), Theme::orange(), m_body));
            col->addLayout(s);
        }
        if (view.modelLine)
            col->addWidget(label(*view.modelLine, Theme::font(TextStyle::caption2), Theme::secondaryText(), m_body));
    }
    // A nested layout counts as one item, like a widget. During a first run there is no error,
    // hint or advice, the count is 0, and the hidden body takes neither room nor spacing in the
    // column.
    m_body->setVisible(col->count() > 0);
}

// The tint is painted here instead of through a palette so that the corners outside the rounded
// path keep the parent's background.
void AdviceBlock::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(path, Theme::withAlpha(m_accent, 0.06));
}

} // namespace LocalAI
