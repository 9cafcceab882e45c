/*
 * Draws the client's timeline into a collapsible card. The store holds the events and the number
 * of entries to show, and a change to either rebuilds the whole content instead of patching rows.
 * The button for older entries changes nothing here: it asks the store, and the store's signal
 * leads back to the rebuild. The hovered id is the card's own state, so a rebuild leaves it as it
 * is.
 */
#include "clientcard/HistoryCard.h"
#include "clientcard/FactCards.h"

#include "base/Clock.h"
#include "base/Launch.h"
#include "clientcard/CardWidgets.h"
#include "clientcard/ClientCardLogic.h"
#include "clientcard/ClientCardStore.h"
#include "clientcard/EventRow.h"
#include "ui/Buttons.h"

#include <QVBoxLayout>

namespace ClientCard {

HistoryCard::HistoryCard(ClientCardStore &store, QWidget *parent)
    : CollapsibleCard(store, QStringLiteral("История изменений"), QStringLiteral("clock.arrow.circlepath"), parent)
    , m_store(store)
{
    connect(&m_store, &ClientCardStore::eventsChanged, this, &HistoryCard::rebuild);
    connect(&m_store, &ClientCardStore::historyShownCountChanged, this, &HistoryCard::rebuild);
    rebuild();
}

void HistoryCard::setHovered(const std::optional<QString> &id)
{
    // Moves within the same entry, or from none to none, emit nothing.
    if (m_hovered == id)
        return;
    // Stored before the signal, so a slot that reads hoveredEventId() gets the new value.
    m_hovered = id;
    emit hoveredChanged();
}

void HistoryCard::rebuild()
{
    const auto &events = m_store.events();
    setSummary(QString::number(events.size()) + QStringLiteral(" событий"));
    QVBoxLayout *content = contentLayout();
    clearLayout(content);
    if (events.isEmpty()) {
        // An empty list after a failed load offers a reload, so a failure is not shown as a client
        // without history.
        if (m_store.failed(ClientCardStore::Part::events))
            content->addWidget(reloadLine(m_store));
        else
            content->addWidget(textLabel(QStringLiteral("Нет событий"), Ui::TextStyle::caption, Ui::Theme::tertiaryText(), this));
        return;
    }
    // Only the shown prefix is grouped and drawn.
    const int shown = std::min<int>(m_store.historyShownCount(), int(events.size()));
    // Read once per rebuild, in local time, so all the day headers are measured against the same
    // date.
    const QDate today = Lumera::now().toLocalTime().date();
    for (const DayGroup &group : groupByDay(events.mid(0, shown))) {
        auto *header = textLabel(dayLabel(group.dayStart.date(), today).toUpper(), Ui::TextStyle::caption2,
                                 Ui::Theme::secondaryText(), this, QFont::DemiBold);
        QFont font = header->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        header->setFont(font);
        header->setContentsMargins(0, 4, 0, 0);
        content->addWidget(header);
        for (const auto &event : group.events) {
            auto *row = new EventRow(event, *this, this);
            connect(row, &EventRow::openChatRequested, this,
                    [this](const QString &thread, const QString &label, const std::optional<QString> &message) {
                        Lumera::launch(m_store.openChat(thread, label, message), "client card history chat");
                    });
            content->addWidget(row);
        }
    }
    // The label gets the store's own count, not the clamped one, and without a label there is no
    // button.
    if (const auto more = historyMoreLabel(int(events.size()), m_store.historyShownCount())) {
        auto *button = new Ui::IconButton(QString(), this);
        button->setText(*more);
        button->setFont(Ui::Theme::font(Ui::TextStyle::caption));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setAccessibleName(*more);
        connect(button, &QAbstractButton::clicked, this, [this] { m_store.showMoreHistory(); });
        content->addWidget(button);
    }
}

} // namespace ClientCard
