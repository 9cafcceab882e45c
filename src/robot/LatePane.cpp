#include "robot/RobotPanes.h"
#include "robot/RobotParts.h"
#include "robot/RobotStore.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Robot {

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
    m_cards = new QVBoxLayout();
    m_cards->setSpacing(8);
    column->addLayout(m_cards);
    column->addStretch(1);
    connect(&m_store, &RobotStore::dataChanged, this, &LatePane::rebuild);
    connect(&m_store, &RobotStore::decidingChanged, this, &LatePane::syncBusy);
    rebuild();
}

QPushButton *LatePane::sendButton(int index) const
{
    return m_send.value(index);
}

QPushButton *LatePane::skipButton(int index) const
{
    return m_skip.value(index);
}

bool LatePane::emptyTextShown() const
{
    return !m_empty->isHidden();
}

void LatePane::setVisible(bool visible)
{
    QWidget::setVisible(visible);
    if (visible == m_stale)
        rebuild(); // shown: the rows are built; hidden: they go
}

void LatePane::rebuild()
{
    if (tabHidden(this)) {
        clearLayout(m_cards);
        m_send.clear();
        m_skip.clear();
        m_ids.clear();
        m_empty->setVisible(m_store.lateDrafts().isEmpty());
        m_stale = true;
        return;
    }
    m_stale = false;
    clearLayout(m_cards);
    m_send.clear();
    m_skip.clear();
    m_ids.clear();
    m_empty->setVisible(m_store.lateDrafts().isEmpty());
    for (const QJsonObject &item : m_store.lateDrafts()) {
        const Proposal proposal = Robot::proposal(item);
        auto *card = new Surface(10, Ui::Theme::surface(), this);
        card->setContentsMargins(10, 10, 10, 10);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        auto *top = new QHBoxLayout();
        top->addWidget(plainLabel(proposal.title, Ui::Theme::systemFont(13, QFont::DemiBold), Ui::Theme::primaryText(), card));
        top->addStretch(1);
        auto *skip = new QPushButton(QStringLiteral("Пропустить"), card);
        skip->setFlat(true);
        auto *send = new QPushButton(QStringLiteral("Отправить"), card);
        send->setDefault(true);
        top->addWidget(skip);
        top->addWidget(send);
        column->addLayout(top);
        if (!proposal.text.isEmpty()) {
            auto *text = new ClampedText(proposal.text, Ui::Theme::systemFont(12), Ui::Theme::secondaryText(), 4, card);
            column->addWidget(text);
        }
        const QString id = proposal.id;
        connect(send, &QPushButton::clicked, this, [this, id] { m_store.startDecision(id, true); });
        connect(skip, &QPushButton::clicked, this, [this, id] { m_store.startDecision(id, false); });
        m_send << send;
        m_skip << skip;
        m_ids << id;
        m_cards->addWidget(card);
    }
    syncBusy();
}

void LatePane::syncBusy()
{
    m_note->setText(m_store.decisionNote().value_or(QString()));
    m_note->setVisible(m_store.decisionNote().has_value());
    // A proposal being decided (or one without an id) takes no second decision.
    for (int i = 0; i < m_ids.size(); ++i) {
        const bool enabled = !m_ids[i].isEmpty() && !m_store.isDeciding(m_ids[i]);
        m_send[i]->setEnabled(enabled);
        m_skip[i]->setEnabled(enabled);
    }
}

} // namespace Robot
