/*
 * Builds a vertical column of cards over one shared store and keeps its draft section in step with
 * the drafts held there. The review card and the drafts have nested layouts of their own, so their
 * contents can be swapped later without moving the neighbours. Each nyufaChanged signal runs
 * syncDrafts, which compares the drafts with those last shown and rebuilds that section only on a
 * difference.
 */
#include "clientcard/ActivityColumn.h"

#include "clientcard/CardWidgets.h"
#include "clientcard/ClientCardStore.h"
#include "clientcard/CollapsibleCard.h"
#include "clientcard/CommentsCard.h"
#include "clientcard/DialogsCard.h"
#include "clientcard/DraftCard.h"
#include "clientcard/FactCards.h"
#include "clientcard/HistoryCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ClientCard {

ActivityColumn::ActivityColumn(ClientCardStore &store, std::function<void(QString)> onOpenThread, QWidget *parent)
    : QWidget(parent), m_store(store)
{
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(14);

    m_reviewSlot = new QVBoxLayout;
    m_reviewSlot->setContentsMargins(0, 0, 0, 0);
    m_stack->addLayout(m_reviewSlot);

    m_dialogs = new DialogsCard(store, std::move(onOpenThread), this);
    m_stack->addWidget(m_dialogs);

    m_drafts = new QVBoxLayout;
    m_drafts->setContentsMargins(0, 0, 0, 0);
    m_drafts->setSpacing(14);
    m_stack->addLayout(m_drafts);

    auto *flow = new CollapsibleCard(store, QStringLiteral("Flow Коммуникаций"), QStringLiteral("arrow.triangle.branch"), this);
    flow->contentLayout()->addWidget(
        stubText(QStringLiteral("Скоро здесь: авто-цепочки сообщений (пока смотри в веб-админке)"), flow));
    m_stack->addWidget(flow);

    m_comments = new CommentsCard(store, this);
    m_stack->addWidget(m_comments);
    m_history = new HistoryCard(store, this);
    m_stack->addWidget(m_history);
    m_stack->addStretch(1);

    connect(&m_store, &ClientCardStore::nyufaChanged, this, &ActivityColumn::syncDrafts);
    // The signal reports later changes only, so drafts already in the store need this first pass.
    syncDrafts();
}

void ActivityColumn::setReviewCard(QWidget *card)
{
    // The previous card is scheduled for deletion here, so callers must not use it again or pass
    // it back in. A null card just leaves the slot empty.
    clearLayout(m_reviewSlot);
    if (card)
        m_reviewSlot->addWidget(card);
}

void ActivityColumn::syncDrafts()
{
    // Cards are rebuilt only when the drafts themselves change, so an editor
    // keeps its text and cursor while the busy and edit marks come and go.
    QStringList ids;
    // Id and text together form the key: id 7 with text "Hi" gives "7\nHi", so an edited text or a
    // changed order also counts as a difference.
    for (const auto &draft : m_store.nyufaDrafts())
        ids << draft.id + QLatin1Char('\n') + draft.draft;
    // Drafts that did not load (and none shown before) show the failure, not nothing.
    const bool failed = ids.isEmpty() && m_store.failed(ClientCardStore::Part::drafts);
    // One empty key stands for the failure row. It matches the single widget in the layout, so
    // repeated failures do not rebuild it, and a later successful but empty load differs and
    // removes it.
    if (failed)
        ids << QString();
    if (ids == m_shownDrafts && m_drafts->count() == ids.size())
        return;
    m_shownDrafts = ids;
    clearLayout(m_drafts);
    if (failed) {
        auto *row = new QWidget(this);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(textLabel(QStringLiteral("Черновики Нюфы"), Ui::TextStyle::caption, Ui::Theme::secondaryText(), row));
        line->addWidget(reloadLine(m_store), 1);
        m_drafts->addWidget(row);
        return;
    }
    for (const auto &draft : m_store.nyufaDrafts())
        m_drafts->addWidget(new DraftCard(m_store, draft, this));
}

} // namespace ClientCard
