/*
 * Lists the store's late drafts as cards with a text, a send and a skip button. A click starts a
 * decision in the store by the proposal's id; the deciding signal then updates the buttons and the
 * note, while a data change rebuilds the list. Cards are built lazily, so whatever concerns a card
 * must cope with its widget not existing and must be applied again when it is built.
 */
#include "robot/RobotPanes.h"
#include "robot/RobotParts.h"
#include "robot/RobotStore.h"
#include "ui/StyledLooks.h"
#include "ui/LazyRows.h"
#include "ui/ShownUpdates.h"
#include "ui/Theme.h"
#include "ui/UnconfirmedLine.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Robot {

namespace {
// Used for the card's margins and for the text width in the shape function; a difference between
// them would give wrong heights.
constexpr int kCardMargin = 10;
constexpr int kTextLines = 4;
// One font for measuring and for showing, so that both wrap the text alike.
QFont textFont() { return Ui::Theme::systemFont(12); }
} // namespace

LatePane::LatePane(RobotStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_empty = plainLabel(QStringLiteral("Предложений ИИ сейчас нет"), Ui::Theme::font(Ui::TextStyle::callout),
                         Ui::Theme::secondaryText(), this);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(0, 30, 0, 0);
    column->addWidget(m_empty);
    m_note = plainLabel(QString(), Ui::Theme::font(Ui::TextStyle::caption), Ui::Theme::secondaryText(), this);
    m_note->setWordWrap(true);
    m_note->hide();
    column->addWidget(m_note);
    m_unconfirmed = new Ui::UnconfirmedLine(this);
    column->addWidget(m_unconfirmed);
    // A card's widget exists only near the part of the page the user sees.
    m_cards = new Ui::LazyRows([this](int index, QWidget *parent) { return card(index, parent); }, this);
    m_cards->setSpacing(8);
    // The lines the text wraps to (four at most) set a card's height.
    m_cards->setShapeOf([this](int index, int width) {
        // Measured from the data, as the card may not have been built yet.
        const Proposal proposal = Robot::proposal(m_store.lateDrafts().at(index));
        // Shape 0 is kept for a card without a text line, which card() leaves out.
        if (proposal.text.isEmpty())
            return 0;
        // Only measured, never shown, so the colour does not matter.
        const ClampedText text(proposal.text, textFont(), QColor(), kTextLines);
        // Example: a card 320 wide leaves 320 - 20 = 300 for the text; three lines there give
        // shape 4. The added 1 keeps cards with text apart from shape 0.
        return 1 + int(text.linesAt(width - 2 * kCardMargin).size());
    });
    m_cards->hide();
    column->addWidget(m_cards);
    column->addStretch(1);
    followWhileTabShown(this, m_store, m_cards, [this] { rebuild(); });
    connect(&m_store, &RobotStore::decidingChanged, this, &LatePane::syncBusy);
    rebuild();
}

int LatePane::cardCount() const
{
    return m_cards->count();
}

int LatePane::builtCardCount() const
{
    return m_cards->builtCount();
}

// Null when the card at this index has no widget at the moment; the same holds for skipButton().
QPushButton *LatePane::sendButton(int index) const
{
    QWidget *card = m_cards->widgetAt(index);
    return card ? card->findChild<QPushButton *>(QStringLiteral("send")) : nullptr;
}

QPushButton *LatePane::skipButton(int index) const
{
    QWidget *card = m_cards->widgetAt(index);
    return card ? card->findChild<QPushButton *>(QStringLiteral("skip")) : nullptr;
}

bool LatePane::emptyTextShown() const
{
    // Answers for the label's own state, whether or not the pane is on screen.
    return !m_empty->isHidden();
}

void LatePane::rebuild()
{
    m_empty->setVisible(m_store.lateDrafts().isEmpty());
    // Must come before the count changes: afterwards the focused button may be gone and the focus
    // already moved on.
    keepFocusInPlace();
    const int count = int(m_store.lateDrafts().size());
    m_cards->setVisible(count > 0); // no cards: no spacing for them either
    m_cards->setCount(count);
    // Cards that stay built across the rebuild get their button state here; new ones get it in
    // card().
    syncBusy();
}

QWidget *LatePane::card(int index, QWidget *parent)
{
    const Proposal proposal = Robot::proposal(m_store.lateDrafts().at(index));
    auto *card = new Surface(10, Ui::Theme::surface(), parent);
    // The margins sit on the card and the column's own are zero, so the text gets the card's width
    // less 2 × kCardMargin, as the shape function assumes.
    card->setContentsMargins(kCardMargin, kCardMargin, kCardMargin, kCardMargin);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *top = new QHBoxLayout();
    top->addWidget(plainLabel(proposal.title, Ui::Theme::systemFont(13, QFont::DemiBold), Ui::Theme::primaryText(), card));
    top->addStretch(1);
    auto *skip = new QPushButton(QStringLiteral("Пропустить"), card);
    // sendButton() and skipButton() find the buttons by these object names.
    skip->setObjectName(QStringLiteral("skip"));
    Ui::setButtonRole(skip, Ui::ButtonRole::plain);
    auto *send = new QPushButton(QStringLiteral("Отправить"), card);
    send->setObjectName(QStringLiteral("send"));
    send->setDefault(true);
    Ui::setButtonRole(send, Ui::ButtonRole::prominent);
    top->addWidget(skip);
    top->addWidget(send);
    column->addLayout(top);
    if (!proposal.text.isEmpty()) {
        auto *text = new ClampedText(proposal.text, textFont(), Ui::Theme::secondaryText(), kTextLines, card);
        column->addWidget(text);
    }
    // The handlers hold the id rather than the index, since an index may point to another proposal
    // after the list changes.
    const QString id = proposal.id;
    connect(send, &QPushButton::clicked, this, [this, id] { m_store.startDecision(id, true); });
    connect(skip, &QPushButton::clicked, this, [this, id] { m_store.startDecision(id, false); });
    // A card can be built while its decision is already running, for instance after scrolling back
    // to it, so it cannot wait for the next signal.
    syncCard(card, id);
    return card;
}

void LatePane::syncCard(QWidget *card, const QString &id) const
{
    // A proposal being decided (or one without an id) takes no second decision.
    const bool enabled = !id.isEmpty() && !m_store.isDeciding(id);
    // Takes in every push button in the card, so one added later is disabled along with these two.
    for (QPushButton *button : card->findChildren<QPushButton *>())
        button->setEnabled(enabled);
}

void LatePane::keepFocusInPlace()
{
    // A focused button that is disabled or goes away hands the focus to the
    // next control, and the page scrolls to it; the pane takes it instead.
    QWidget *focused = QApplication::focusWidget();
    // Focus elsewhere, such as in another pane, is left alone.
    if (focused && m_cards->isAncestorOf(focused))
        setFocus(Qt::OtherFocusReason);
}

void LatePane::syncBusy()
{
    // Before the buttons are disabled below: disabling the focused one would move the focus first.
    keepFocusInPlace();
    Ui::showWriteNote(m_store.decisionNote(), m_note, m_unconfirmed);
    for (int i = 0; i < m_cards->count(); ++i)
        if (QWidget *card = m_cards->widgetAt(i))
            syncCard(card, proposal(m_store.lateDrafts().at(i)).id);
}

} // namespace Robot
