/*
 * Shows a comment composer above a short list of the client's comments. The text being typed lives
 * in the store: each edit goes there, and syncComposer() reads it back together with the sending
 * state and the note, so field, button and note agree with the store. Sending goes through the
 * store's sendComment(), while the list is rebuilt from the bundle when bundleChanged fires. The
 * two paths are separate, so new list data does not touch the field.
 */
#include "clientcard/CommentsCard.h"
#include "clientcard/FactCards.h"

#include "base/Launch.h"
#include "clientcard/CardWidgets.h"
#include "clientcard/ClientCardLogic.h"
#include "clientcard/ClientCardStore.h"
#include "ui/Buttons.h"
#include "ui/StyledLooks.h"
#include "ui/UnconfirmedLine.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace ClientCard {

namespace {
constexpr int kShownComments = 10;
}

CommentsCard::CommentsCard(ClientCardStore &store, QWidget *parent)
    : CollapsibleCard(store, QStringLiteral("Комментарии"), QStringLiteral("text.bubble"), parent), m_store(store)
{
    auto *composer = new QHBoxLayout;
    composer->setSpacing(6);
    m_field = new GrowingTextEdit(QStringLiteral("Написать комментарий…"), 1, 3, this);
    m_field->setAccessibleName(QStringLiteral("Написать комментарий…"));
    Ui::setFieldLook(m_field, Ui::textBoxLook());
    // Filled before textChanged is connected, so restoring the unsent text does not write it back
    // to the store.
    m_field->setTextIfDifferent(m_store.newComment());
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        m_store.setNewComment(m_field->toPlainText());
        syncComposer();
    });
    // Return and the button both go through the store, which refuses a second send.
    connect(m_field, &GrowingTextEdit::submitted, this,
            [this] { Lumera::launch(m_store.sendComment(), "client card comment"); });
    composer->addWidget(m_field, 1);
    m_send = new Ui::IconButton(QStringLiteral("paperplane.fill"), this);
    m_send->setAccessibleName(QStringLiteral("Отправить комментарий"));
    connect(m_send, &QAbstractButton::clicked, this, [this] { Lumera::launch(m_store.sendComment(), "client card comment"); });
    composer->addWidget(m_send);
    contentLayout()->addLayout(composer);
    m_note = stubText(QString(), this);
    m_note->setWordWrap(true);
    m_note->hide();
    contentLayout()->addWidget(m_note);
    m_unconfirmed = new Ui::UnconfirmedLine(this);
    contentLayout()->addWidget(m_unconfirmed);

    auto *listHost = new QWidget(this);
    m_list = new QVBoxLayout(listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(8);
    contentLayout()->addWidget(listHost);

    connect(&m_store, &ClientCardStore::bundleChanged, this, &CommentsCard::rebuildList);
    connect(&m_store, &ClientCardStore::commentStateChanged, this, &CommentsCard::syncComposer);
    // The signals report later changes only, so the first state is drawn by hand; a card made
    // after the bundle arrived would otherwise stay empty.
    rebuildList();
    syncComposer();
}

void CommentsCard::syncComposer()
{
    // Runs after typing too, when the field already holds this text; a plain setPlainText() here
    // would reset the cursor and the undo history at each key.
    m_field->setTextIfDifferent(m_store.newComment());
    m_send->setEnabled(!m_store.isSendingComment() && hasText(m_store.newComment()));
    Ui::showWriteNote(m_store.commentNote(), m_note, m_unconfirmed);
}

void CommentsCard::rebuildList()
{
    // Without a bundle the list is empty, so the summary reads 0 until the record arrives.
    const auto &bundle = m_store.bundle();
    const auto comments = bundle ? bundle->comments : QList<Api::ClientBundleComment>();
    // The summary counts the whole list, not the rows shown: with 14 comments it says 14 and the
    // loop below builds 10.
    setSummary(QString::number(comments.size()));
    clearLayout(m_list);
    if (comments.isEmpty()) {
        // An empty list has two meanings: the bundle failed to load, which offers a reload, or
        // there is nothing to list.
        m_list->addWidget(m_store.failed(ClientCardStore::Part::bundle) ? reloadLine(m_store)
                                                                        : stubText(QStringLiteral("Нет комментариев")));
        return;
    }
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    for (const auto &comment : comments.mid(0, kShownComments)) {
        auto *item = new QWidget;
        auto *stack = new QVBoxLayout(item);
        stack->setContentsMargins(0, 4, 0, 4);
        stack->setSpacing(2);
        auto *text = textLabel(comment.text, Ui::TextStyle::callout, Ui::Theme::primaryText(), item);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        stack->addWidget(text);
        auto *meta = new QHBoxLayout;
        meta->setSpacing(6);
        if (!comment.authorName.isEmpty())
            meta->addWidget(textLabel(comment.authorName, Ui::TextStyle::caption2, Ui::Theme::secondaryText(), item));
        if (comment.createdAt)
            meta->addWidget(textLabel(ru.toString(comment.createdAt->toLocalTime(), QStringLiteral("d MMM, HH:mm")),
                                      Ui::TextStyle::caption2, Ui::Theme::tertiaryText(), item));
        meta->addStretch(1);
        stack->addLayout(meta);
        m_list->addWidget(item);
        m_list->addWidget(divider());
    }
}

} // namespace ClientCard
