/*
 * Builds the column of collapsible cards and keeps it in step with the store. The constructor
 * creates the cards once and files them by title; afterwards only their summaries and contents are
 * replaced, by rebuild() and rebuildTags(), which run at the end of construction and again on the
 * store's change signals. Edits travel the other way: the tag controls only write to the store or
 * launch its calls, and the cards are redrawn when the store signals. The store is held by
 * reference, so it has to outlive the column.
 */
#include "clientcard/FactsColumn.h"

#include "base/Launch.h"
#include "base/Money.h"
#include "clientcard/AccessPanel.h"
#include "clientcard/CardWidgets.h"
#include "clientcard/ClientCardLogic.h"
#include "clientcard/ClientCardStore.h"
#include "clientcard/CollapsibleCard.h"
#include "clientcard/FactCards.h"
#include "clientcard/FactsLogic.h"
#include "clientcard/TagGrid.h"
#include "ui/Buttons.h"
#include "ui/StyledLooks.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ClientCard {

namespace {
// The titles double as keys of m_cards, so they have to stay distinct; card() looks a card up by
// the same text.
const QString kContacts = QStringLiteral("Контакты");
const QString kLearning = QStringLiteral("Обучение");
const QString kDeals = QStringLiteral("Сделки");
const QString kLeads = QStringLiteral("Зацепки");
const QString kPayments = QStringLiteral("Платежи");
const QString kBonus = QStringLiteral("Бонусный счёт");
const QString kTasks = QStringLiteral("Задачи");
const QString kTags = QStringLiteral("Теги");
const QString kOffers = QStringLiteral("Офферы и счета");
const QString kAccess = QStringLiteral("Доступ клиента");
const QString kSystem = QStringLiteral("Работа системы");
} // namespace

FactsColumn::FactsColumn(ClientCardStore &store, std::function<void(QString)> openDeal, QWidget *parent)
    : QWidget(parent), m_store(store), m_openDeal(std::move(openDeal))
{
    setObjectName(QStringLiteral("factsColumn"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(14);

    // The order of the addCard() calls is the order on screen. The layout has to be installed by
    // now, because addCard() appends to layout().
    addCard(kContacts, QString());
    addCard(kLearning, QStringLiteral("graduationcap"));
    addCard(kDeals, QStringLiteral("briefcase"));
    addCard(kLeads, QStringLiteral("hand.point.up.left"));
    addCard(kPayments, QStringLiteral("creditcard"));
    addCard(kBonus, QStringLiteral("gift"));
    addCard(kTasks, QStringLiteral("checkmark.square"));

    CollapsibleCard *tags = addCard(kTags, QStringLiteral("tag"));
    auto *addRow = new QHBoxLayout;
    addRow->setSpacing(6);
    // The initial text goes in through the constructor, before textChanged is connected, so the
    // handler below cannot run while m_tagAdd is still null.
    m_tagField = new QLineEdit(m_store.newTag(), tags);
    m_tagField->setPlaceholderText(QStringLiteral("#новый-тег"));
    m_tagField->setAccessibleName(QStringLiteral("#новый-тег"));
    Ui::setFieldLook(m_tagField, Ui::fieldLook());
    connect(m_tagField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_store.setNewTag(text);
        m_tagAdd->setEnabled(hasText(text));
    });
    connect(m_tagField, &QLineEdit::returnPressed, this, [this] { Lumera::launch(m_store.addTag(), "client card add tag"); });
    addRow->addWidget(m_tagField, 1);
    m_tagAdd = new Ui::IconButton(QStringLiteral("plus.circle.fill"), tags);
    m_tagAdd->setAccessibleName(QStringLiteral("Добавить тег"));
    m_tagAdd->setEnabled(false);
    connect(m_tagAdd, &QAbstractButton::clicked, this, [this] { Lumera::launch(m_store.addTag(), "client card add tag"); });
    addRow->addWidget(m_tagAdd);
    tags->contentLayout()->addLayout(addRow);
    // The tags get a host widget of their own, so rebuildTags() can clear them without destroying
    // the input row above, its focus or half-typed text.
    m_tagsHost = new QWidget(tags);
    auto *tagsLayout = new QVBoxLayout(m_tagsHost);
    tagsLayout->setContentsMargins(0, 0, 0, 0);
    tags->contentLayout()->addWidget(m_tagsHost);
    // The store can change the text as well. The comparison ends the round trip from textChanged
    // through setNewTag() and back, and avoids a needless setText(), which would move the cursor
    // to the end during typing in mid-word.
    connect(&m_store, &ClientCardStore::newTagChanged, this, [this] {
        if (m_tagField->text() != m_store.newTag())
            m_tagField->setText(m_store.newTag());
    });

    CollapsibleCard *offers = addCard(kOffers, QStringLiteral("doc.text"));
    offers->setSummary(QStringLiteral("пока в веб-админке"));
    offers->contentLayout()->addWidget(stubText(QStringLiteral("Скоро · пока в веб-админке"), offers));

    CollapsibleCard *access = addCard(kAccess, QStringLiteral("key"));
    m_access = new AccessPanel(m_store, access);
    access->contentLayout()->addWidget(m_access);

    CollapsibleCard *system = addCard(kSystem, QStringLiteral("gearshape.2"));
    system->setSummary(QStringLiteral("пока в веб-админке"));
    system->contentLayout()->addWidget(stubText(QStringLiteral("Дубликаты и склейка — пока в веб-админке"), system));
    // Takes up the spare height, so the cards stay packed at the top.
    stack->addStretch(1);

    // The loop needs signals of one common signature, since auto deduces a single pointer type for
    // the list. Whichever of them fires, rebuild() refreshes the whole set of cards.
    for (auto signal : {&ClientCardStore::bundleChanged, &ClientCardStore::paymentsChanged, &ClientCardStore::bonusChanged,
                        &ClientCardStore::accessLinksChanged, &ClientCardStore::factsChanged})
        connect(&m_store, signal, this, &FactsColumn::rebuild);
    connect(&m_store, &ClientCardStore::bundleChanged, this, &FactsColumn::rebuildTags);
    rebuild();
    rebuildTags();
}

// Files the card under its title and hands it back, so the constructor can add fixed content. A
// repeated title would replace the entry in m_cards while the earlier widget stayed in the layout,
// out of reach of rebuild().
CollapsibleCard *FactsColumn::addCard(const QString &title, const QString &icon)
{
    auto *card = new CollapsibleCard(m_store, title, icon, this);
    m_cards.insert(title, card);
    layout()->addWidget(card);
    return card;
}

void FactsColumn::rebuild()
{
    const auto &bundle = m_store.bundle();
    // Counts of a record that did not load are not "0".
    const auto count = [&](qsizetype n) { return bundle ? QString::number(n) : QStringLiteral("—"); };

    // Clears before filling, or each store signal would add the rows a second time. The lookup
    // gives null for an unknown title, so a card has to be added in the constructor before it can
    // be refilled here.
    auto refill = [&](const QString &title, auto fill) {
        CollapsibleCard *card = m_cards.value(title);
        clearLayout(card->contentLayout());
        fill(card->contentLayout());
    };
    refill(kContacts, [&](QVBoxLayout *l) { fillContacts(l, m_store); });
    // The size is read only when a bundle exists; the 0 is a filler that count() turns into a
    // dash. Three enrollments give "3 курсов", no bundle gives "— курсов".
    m_cards[kLearning]->setSummary(count(bundle ? bundle->enrollments.size() : 0) + QStringLiteral(" курсов"));
    refill(kLearning, [&](QVBoxLayout *l) { fillLearning(l, m_store); });
    m_cards[kDeals]->setSummary(count(bundle ? bundle->deals.size() : 0) + QStringLiteral(" сделок"));
    refill(kDeals, [&](QVBoxLayout *l) { fillDeals(l, m_store, m_openDeal); });
    m_cards[kLeads]->setSummary(count(bundle ? bundle->rawLeads.size() : 0));
    refill(kLeads, [&](QVBoxLayout *l) { fillLeads(l, m_store); });
    // Both conditions are needed: payments still held after a failed load are summarised as usual,
    // and an empty list without a failure goes to paymentsSummary() too.
    const bool noPayments = m_store.payments().isEmpty() && m_store.failed(ClientCardStore::Part::payments);
    m_cards[kPayments]->setSummary(noPayments ? QStringLiteral("—") : paymentsSummary(m_store.payments()));
    refill(kPayments, [&](QVBoxLayout *l) { fillPayments(l, m_store); });
    m_cards[kBonus]->setSummary(m_store.bonus() ? Lumera::rub(m_store.bonus()->balance) : QStringLiteral("—"));
    refill(kBonus, [&](QVBoxLayout *l) { fillBonus(l, m_store); });
    m_cards[kTasks]->setSummary(count(bundle ? bundle->tasks.size() : 0));
    refill(kTasks, [&](QVBoxLayout *l) { fillTasks(l, m_store); });
    // Only the summary is set here; the tags themselves are drawn by rebuildTags(), and the body
    // of the access card belongs to AccessPanel.
    m_cards[kTags]->setSummary(count(bundle ? bundle->tags.size() : 0));
    // Links that did not load are not "0 links".
    const bool noLinks = m_store.accessLinks().isEmpty() && m_store.failed(ClientCardStore::Part::accessLinks);
    m_cards[kAccess]->setSummary(noLinks ? QStringLiteral("—") : accessSummary(m_store.accessLinks()));
}

void FactsColumn::rebuildTags()
{
    // The cast holds because the constructor gives m_tagsHost a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(m_tagsHost->layout());
    clearLayout(layout);
    const auto &bundle = m_store.bundle();
    const QStringList tags = bundle ? bundle->tags : QStringList();
    // A missing bundle and a bundle without tags both end up here; the failure flag decides
    // between the reload line and the plain "no tags" text.
    if (tags.isEmpty()) {
        layout->addWidget(m_store.failed(ClientCardStore::Part::bundle) ? reloadLine(m_store)
                                                                        : stubText(QStringLiteral("Нет тегов"), m_tagsHost));
        return;
    }
    layout->addWidget(new TagGrid(tags, accentColor(), [this](const QString &tag) {
        Lumera::launch(m_store.removeTag(tag), "client card remove tag");
    }, m_tagsHost));
}

} // namespace ClientCard
