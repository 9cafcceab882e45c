/*
 * Shows one suggested message with buttons to send, edit or skip it. Whether it is being edited,
 * the edited text and the busy state live in the store; the buttons change them there, and
 * nyufaChanged brings the card back to rebuild(). That method treats its two halves differently:
 * the body is replaced only when the card switches between reading and editing, while the row of
 * buttons is made anew on every call. The card works on its own copy of the draft, taken in the
 * constructor.
 */
#include "clientcard/DraftCard.h"

#include "base/Launch.h"
#include "clientcard/CardWidgets.h"
#include "clientcard/ClientCardLogic.h"
#include "clientcard/ClientCardStore.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include "ui/StyledLooks.h"
#include "ui/Spinner.h"
#include "ui/Looks.h"
#include <QPushButton>
#include <QVBoxLayout>

namespace ClientCard {

DraftCard::DraftCard(ClientCardStore &store, const Api::NyufaDraft &draft, QWidget *parent)
    : QFrame(parent), m_store(store), m_draft(draft)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(textLabel(QStringLiteral("Нюфа предлагает написать"), Ui::TextStyle::caption,
                                Ui::Theme::orange(), this, QFont::DemiBold));
    // The total of three is fixed text: wave 2 reads "2/3".
    header->addWidget(textLabel(QStringLiteral("волна ") + QString::number(draft.wave) + QStringLiteral("/3"),
                                Ui::TextStyle::caption2, Ui::Theme::secondaryText(), this));
    header->addStretch(1);
    if (draft.createdAt)
        header->addWidget(textLabel(QLocale(QLocale::Russian, QLocale::Russia)
                                        .toString(draft.createdAt->toLocalTime(), QStringLiteral("dd.MM, HH:mm")),
                                    Ui::TextStyle::caption2, Ui::Theme::tertiaryText(), this));
    stack->addLayout(header);

    auto *bodyHost = new QWidget(this);
    m_body = new QVBoxLayout(bodyHost);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(8);
    stack->addWidget(bodyHost);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(8);
    stack->addLayout(m_buttons);

    connect(&m_store, &ClientCardStore::nyufaChanged, this, &DraftCard::rebuild);
    rebuild();
}

bool DraftCard::editing() const
{
    // The store has a single edit id, so no two drafts with different ids are in editing at once.
    return m_store.nyufaEditId() == m_draft.id;
}

void DraftCard::rebuild()
{
    const bool busy = m_store.isDraftBusy(m_draft.id);
    const bool isEditing = editing();
    // The editor is kept while editing goes on, so typing is never interrupted.
    if (isEditing != m_shownEditing || m_body->count() == 0) {
        // m_shownEditing starts false, so a card first shown for reading would see no change; the
        // empty body is what makes the first build happen.
        m_shownEditing = isEditing;
        clearLayout(m_body);
        if (isEditing) {
            auto *editor = new GrowingTextEdit(QString(), 3, 8, this);
            editor->setAccessibleName(QStringLiteral("Текст черновика"));
            editor->setMinimumHeight(70);
            // Set before textChanged is connected below, so loading the text is not taken for
            // typing.
            editor->setTextIfDifferent(m_store.nyufaEditText());
            Ui::roundedArea(editor, QPalette::NoRole, 8, {6, 6, 6, 6}, QColor(230, 126, 0, 128), 1);
            // In the editor Return breaks the line; sending is the button's.
            connect(editor, &GrowingTextEdit::submitted, editor, [editor] { editor->insertPlainText(QStringLiteral("\n")); });
            // Typing updates the button directly, without waiting for a rebuild. The check is
            // needed because m_sendEdited is null outside editing and while rebuild() replaces the
            // buttons.
            connect(editor, &QPlainTextEdit::textChanged, this, [this, editor] {
                m_store.setNyufaEditText(editor->toPlainText());
                if (m_sendEdited)
                    m_sendEdited->setEnabled(!m_store.isDraftBusy(m_draft.id) && hasText(m_store.nyufaEditText()));
            });
            m_body->addWidget(editor);
        } else {
            auto *text = textLabel(m_draft.draft, Ui::TextStyle::callout, Ui::Theme::primaryText(), this);
            text->setWordWrap(true);
            text->setContentsMargins(8, 8, 8, 8);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            Ui::paintFill(text, Qt::white, 8);
            m_body->addWidget(text);
            // The reasoning is optional and belongs to the reading view; the editor leaves it out.
            if (m_draft.reasoning && !m_draft.reasoning->isEmpty()) {
                auto *why = textLabel(*m_draft.reasoning, Ui::TextStyle::caption, Ui::Theme::secondaryText(), this);
                QFont font = why->font();
                font.setItalic(true);
                why->setFont(font);
                why->setWordWrap(true);
                m_body->addWidget(why);
            }
        }
    }

    clearLayout(m_buttons);
    // The pointer referred to a button just cleared away, so it is reset before anything can use
    // it; only the editing branch sets it again.
    m_sendEdited = nullptr;
    // Adds one button to the row and returns it. With the card as the connection's context, the
    // action is dropped if the card is destroyed.
    auto button = [this](const QString &text, bool enabled, auto action) {
        auto *b = new QPushButton(text, this);
        b->setEnabled(enabled);
        b->setFont(Ui::Theme::font(Ui::TextStyle::caption));
        Ui::ButtonLook look = Ui::buttonLook(Ui::ButtonRole::bordered);
        look.padding = {8, 0, 8, 0}; // three side by side on a narrow card
        Ui::setButtonLook(b, look);
        connect(b, &QPushButton::clicked, this, action);
        m_buttons->addWidget(b);
        return b;
    };
    if (isEditing) {
        // The text is read from the store at the moment of the click, so it includes what was
        // typed after this button was made.
        m_sendEdited = button(QStringLiteral("Отправить исправленное"), !busy && hasText(m_store.nyufaEditText()), [this] {
            Lumera::launch(m_store.nyufaDecide(m_draft, true, m_store.nyufaEditText()), "robot draft approve");
        });
        button(QStringLiteral("Отмена"), true, [this] { m_store.cancelEditing(); });
    } else {
        button(QStringLiteral("Отправить клиенту"), !busy,
               [this] { Lumera::launch(m_store.nyufaDecide(m_draft, true), "robot draft approve"); });
        // Editing may start while a decision is under way; only the sending and skipping buttons
        // wait for it.
        button(QStringLiteral("Редактировать"), true, [this] { m_store.startEditing(m_draft); });
        button(QStringLiteral("Пропустить"), !busy,
               [this] { Lumera::launch(m_store.nyufaDecide(m_draft, false), "robot draft skip"); });
    }
    if (busy) {
        auto *spinner = new Ui::Spinner(12, this);
        spinner->setRunning(true);
        m_buttons->addWidget(spinner);
    }
    m_buttons->addStretch(1);
}

void DraftCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, Ui::Theme::withAlpha(Ui::Theme::orange(), 0.07));
    p.setPen(QPen(Ui::Theme::withAlpha(Ui::Theme::orange(), 0.35), 1));
    p.drawPath(path);
}

} // namespace ClientCard
