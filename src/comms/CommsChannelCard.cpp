/*
 * Lays out one channel of the main screen as a card. The constructor goes from top to bottom:
 * verdict, totals, optional note, then either an explanation for a channel without numbers or one
 * row per number from numberRow. Nothing is updated later; new figures mean a new card, which the
 * main screen makes when it rebuilds. The click action is set from outside, so the rows have to
 * let the mouse through.
 */
#include "comms/CommsChannelCard.h"

#include "comms/CommsFormat.h"
#include "ui/CardParts.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Comms {

using Ui::Theme;

CommsChannelCard::CommsChannelCard(const CommsChannel &channel, const QString &word, QWidget *parent)
    : CommsCard(14, 8, parent)
{
    setObjectName(QStringLiteral("commsChannelCard"));
    QVBoxLayout *col = column();

    auto *header = new QHBoxLayout;
    header->setSpacing(7);
    header->addWidget(new CommsDot(channel.level, 10));
    header->addWidget(Ui::textLabel(channel.label, Theme::systemFont(16, QFont::Bold), Theme::primaryText()));
    // The stretch factor gives the headline all the width that the dot and the channel's name
    // leave over.
    header->addWidget(commsLabel(channel.headline, Theme::systemFont(12, QFont::Medium), commsColor(channel.level)), 1);
    col->addLayout(header);

    auto *totals = new QHBoxLayout;
    totals->setSpacing(18);
    // `word` is the period's wording from the reply, so the caption names the same period as the
    // figure. The other captions do without it.
    totals->addWidget(commsStat(channel.totals.sent, QStringLiteral("ушло ") + word));
    totals->addWidget(commsStat(channel.totals.automated, QStringLiteral("автоматом")));
    totals->addWidget(commsStat(channel.totals.manual, QStringLiteral("администраторы")));
    totals->addWidget(commsStat(channel.totals.inbound, QStringLiteral("входящих")));
    // The queue is shown only when something waits: 0 leaves four figures in the line, 3 adds a
    // fifth.
    if (channel.totals.queued > 0)
        totals->addWidget(commsStat(channel.totals.queued, QStringLiteral("ждут")));
    totals->addStretch(1);
    col->addLayout(totals);

    if (channel.note && !channel.note->isEmpty())
        col->addWidget(commsLabel(*channel.note, Theme::systemFont(10), Theme::secondaryText(), true));

    // The divider belongs to the rows, so a channel without numbers gets only the explaining text.
    if (channel.numbers.isEmpty()) {
        col->addWidget(commsLabel(emptyNumbersText(channel), Theme::systemFont(11), Theme::secondaryText(), true));
    } else {
        col->addWidget(commsDivider());
        for (const CommsNumber &number : channel.numbers)
            col->addWidget(numberRow(number));
    }
    // If the card is given more height than it needs, the surplus collects below the last row.
    col->addStretch(1);
}

// Builds a row of three columns: the level's dot, the texts, and the sent count at the right edge.
// Only the texts column stretches, so the counts of all rows line up on the right.
QWidget *CommsChannelCard::numberRow(const CommsNumber &number)
{
    auto *row = new QWidget;
    row->setAttribute(Qt::WA_TransparentForMouseEvents); // the card takes the click
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(6);
    auto *dotBox = new QVBoxLayout;
    dotBox->setContentsMargins(0, 4, 0, 0);
    dotBox->addWidget(new CommsDot(number.level, 8));
    dotBox->addStretch(1);
    h->addLayout(dotBox);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *first = new QHBoxLayout;
    first->setSpacing(5);
    first->addWidget(Ui::textLabel(number.code.toUpper(), Theme::systemFont(9, QFont::DemiBold), Theme::secondaryText()));
    first->addWidget(Ui::textLabel(numberTitle(number), Ui::withDigits(Theme::systemFont(12, QFont::DemiBold)),
                                   Theme::primaryText()));
    auto *headline = Ui::textLabel(number.headline, Theme::systemFont(10, QFont::Medium), commsColor(number.level));
    // A long headline wraps and makes the row taller instead of widening the card.
    headline->setWordWrap(true);
    first->addWidget(headline, 1);
    texts->addLayout(first);
    // Two conditions, because a place record can be present and still give an empty text.
    if (number.whereInfo && !number.whereInfo->text().isEmpty())
        texts->addWidget(commsLabel(number.whereInfo->text(), Theme::systemFont(10), Theme::secondaryText()));
    if (number.detail && !number.detail->isEmpty())
        texts->addWidget(commsLabel(*number.detail, Theme::systemFont(10), commsRed()));
    // reconnectsToday is dereferenced on the strength of the line alone, so reconnectLine may
    // return a text only for a number whose reconnectsToday is set. Keep that rule when changing
    // reconnectLine.
    if (const auto line = reconnectLine(number))
        texts->addWidget(commsLabel(*line, Theme::systemFont(10), reconnectColor(*number.reconnectsToday)));
    h->addLayout(texts, 1);

    auto *sent = new QVBoxLayout;
    sent->setSpacing(0);
    auto *value = Ui::textLabel(QString::number(number.sent), Ui::withDigits(Theme::systemFont(14, QFont::Bold)),
                                Theme::primaryText());
    value->setAlignment(Qt::AlignRight);
    sent->addWidget(value, 0, Qt::AlignRight);
    sent->addWidget(Ui::textLabel(QStringLiteral("ушло"), Theme::systemFont(9), Theme::secondaryText()), 0,
                    Qt::AlignRight);
    // Holds the count and its caption at the top, level with the number's title, when the texts
    // take several lines.
    sent->addStretch(1);
    h->addLayout(sent);
    return row;
}

} // namespace Comms
