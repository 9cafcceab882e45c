/*
 * Builds the card that lists either the sent messages or the failures of a period, under two tabs.
 * The constructor creates rows for the chosen tab only; a click on the other tab goes out through
 * the setTab callback, and the card does not refill itself. Both kinds of row get their client
 * name from clientView, which makes it a link to the client's web page when there is an id.
 * Wording, colours and row limits come from the CommsFormat helpers.
 */
#include "comms/CommsHistoryCard.h"

#include "comms/CommsFormat.h"
#include "ui/CardParts.h"
#include "ui/SegmentedControl.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Comms {

using Ui::Theme;

CommsHistoryCard::CommsHistoryCard(const CommsDetailData &detail, const QString &channelKey, int tab,
                                   std::function<void(int)> setTab, QWidget *parent)
    : CommsCard(14, 10, parent)
{
    setObjectName(QStringLiteral("commsHistoryCard"));
    QVBoxLayout *col = column();
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    // The tabs carry the full counts, while the list below is capped: 85 sent messages read as 85
    // on the tab but give 60 rows.
    m_tabs = new Ui::SegmentedControl({QStringLiteral("Все отправленные %1").arg(detail.history.size()),
                                       QStringLiteral("Сбои %1").arg(detail.failures.size())});
    // Set before the signal is connected, so that the initial choice does not call setTab and
    // start another rebuild. Any tab other than 0 means failures, matching the branch below.
    m_tabs->setCurrentIndex(tab == 0 ? 0 : 1);
    header->addWidget(m_tabs);
    header->addWidget(commsLabel(QStringLiteral("самые свежие сверху; имя клиентки ведёт в карточку (в браузере)"),
                                 Theme::font(Ui::TextStyle::caption), Theme::tertiaryText()),
                      1);
    col->addLayout(header);
    // The screen rebuilds the card with the new tab.
    connect(m_tabs, &Ui::SegmentedControl::currentChanged, this, [setTab = std::move(setTab)](int index) {
        // An empty callback is allowed; the tabs then switch without changing the rows.
        if (setTab)
            setTab(index);
    });

    const auto empty = [col](const QString &text) {
        col->addWidget(Ui::textLabel(text, Theme::font(Ui::TextStyle::callout), Theme::secondaryText()));
    };
    if (tab == 0) {
        if (detail.history.isEmpty())
            empty(QStringLiteral("Отправок за период не было."));
        // Takes the first entries in the order received, without sorting, so the caption's
        // newest-first promise rests on the data. A list shorter than the cap is taken whole.
        for (const CommsHistory &item : detail.history.mid(0, kHistoryCap)) {
            col->addWidget(historyRow(item, channelKey));
            col->addWidget(commsDivider());
            ++m_rows;
        }
    } else {
        if (detail.failures.isEmpty())
            empty(QStringLiteral("Сбоев за период не было."));
        // The same scheme with the smaller cap of 40; m_rows counts the rows really built, not the
        // records received.
        for (const CommsFailure &item : detail.failures.mid(0, kFailureCap)) {
            col->addWidget(failureRow(item));
            col->addWidget(commsDivider());
            ++m_rows;
        }
    }
}

// With an id the name is a link, and a missing name becomes "Клиентка" so that there is something
// to click. Without an id it is plain text, and only then does the caller's fallback for a missing
// name apply.
QWidget *CommsHistoryCard::clientView(const std::optional<QString> &clientId, const std::optional<QString> &clientName,
                                      const QString &missing)
{
    const QFont font = Theme::systemFont(13, QFont::DemiBold);
    if (clientId && !clientId->isEmpty()) {
        const QString path = clientPath(*clientId);
        // The path is captured by value because the click comes long after this function has
        // returned.
        return commsLink(clientName.value_or(QStringLiteral("Клиентка")), font, [path] { commsOpenWeb(path); });
    }
    return Ui::textLabel(clientName.value_or(missing), font, Theme::primaryText());
}

// Lays out the status dot on the left and, beside it, the name with status and time, the source
// line and the message text if there is any.
QWidget *CommsHistoryCard::historyRow(const CommsHistory &item, const QString &channelKey)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("historyRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(8);
    auto *dotBox = new QVBoxLayout;
    // The top margin brings the dot level with the first text line, and the stretch under it keeps
    // it there however tall the message makes the row.
    dotBox->setContentsMargins(0, 5, 0, 0);
    dotBox->addWidget(new CommsDot(historyDotLevel(item.status), 8));
    dotBox->addStretch(1);
    h->addLayout(dotBox);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(clientView(item.clientId, item.clientName, QStringLiteral("без карточки")));
    top->addWidget(Ui::textLabel(statusHuman(item.status), Theme::systemFont(10, QFont::DemiBold),
                                 item.status == QLatin1String("failed") ? commsRed() : commsGreen()));
    top->addStretch(1);
    top->addWidget(Ui::textLabel(commsTime(item.at), Theme::systemFont(10), Theme::secondaryText()));
    texts->addLayout(top);
    texts->addWidget(commsLabel(metaLine(item, channelKey), Theme::systemFont(10), Theme::secondaryText()));
    // The bubble is made only for real text, so a record without any does not leave an empty grey
    // box.
    if (item.text && !item.text->isEmpty()) {
        auto *bubble = new Ui::CardSurface(8, commsPrimary(0.04));
        auto *b = new QVBoxLayout(bubble);
        b->setContentsMargins(7, 7, 7, 7);
        auto *text = Ui::textLabel(*item.text, Theme::systemFont(12), Theme::primaryText());
        // Wrapping lets a long message grow downwards instead of forcing the card wider; the text
        // can also be selected for copying.
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        b->addWidget(text);
        texts->addWidget(bubble);
    }
    h->addLayout(texts, 1);
    return row;
}

QWidget *CommsHistoryCard::failureRow(const CommsFailure &item)
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("failureRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(clientView(item.clientId, item.clientName, QStringLiteral("Клиентка")));
    if (item.contactId && !item.contactId->isEmpty())
        top->addWidget(Ui::textLabel(QStringLiteral("· ") + *item.contactId, Theme::systemFont(11),
                                     Theme::secondaryText()));
    top->addStretch(1);
    texts->addLayout(top);
    // A failure without an error text still gets a line, so the row does not look cut short.
    auto *error = Ui::textLabel(item.error.value_or(QStringLiteral("без описания")), Theme::systemFont(11),
                                Theme::secondaryText());
    error->setWordWrap(true);
    texts->addWidget(error);
    h->addLayout(texts, 1);
    auto *time = Ui::textLabel(commsTime(item.at), Theme::systemFont(10), Theme::secondaryText());
    // The time sits outside the text column and is aligned to the top, so it stays by the name
    // when a long error wraps over several lines.
    h->addWidget(time, 0, Qt::AlignTop);
    return row;
}

} // namespace Comms
