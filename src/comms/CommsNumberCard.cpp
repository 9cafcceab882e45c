/*
 * Lays out one number's card from top to bottom: a header with dot, title and code, the place
 * where the number is kept, the state headline, an optional detail, and rows of figures under a
 * divider. Everything is built once in the constructor from the record passed in, so new data
 * needs a new card. The frame, sizing and click handling come from CommsCard, and the finished
 * children are made transparent to the mouse so that the clicks reach it.
 */
#include "comms/CommsNumberCard.h"

#include "comms/CommsFormat.h"
#include "ui/CardParts.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Comms {

using Ui::Theme;

namespace {

// A text on a rounded tinted plate.
QWidget *badge(const QString &text, const QFont &font, const QColor &color, const QColor &fill, QMargins margins,
               qreal radius)
{
    auto *plate = new Ui::CardSurface(radius, fill);
    // The Maximum policy keeps the plate as small as its text and margins.
    plate->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    auto *h = new QHBoxLayout(plate);
    h->setContentsMargins(margins);
    h->addWidget(Ui::textLabel(text, font, color));
    return plate;
}

} // namespace

CommsNumberCard::CommsNumberCard(const QString &, const CommsNumber &number, bool single, const QString &word,
                                 QWidget *parent)
    : CommsCard(12, 8, parent)
{
    setObjectName(QStringLiteral("commsNumberCard"));
    QVBoxLayout *col = column();

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new CommsDot(number.level, 10));
    header->addWidget(commsLabel(numberTitle(number), Ui::withDigits(Theme::systemFont(15, QFont::Bold)),
                                 Theme::primaryText()));
    header->addWidget(badge(number.code.toUpper(), Theme::systemFont(10, QFont::DemiBold), Theme::secondaryText(),
                            commsPrimary(0.06), QMargins(5, 1, 5, 1), 4));
    header->addStretch(1);
    // The chevron hints that the card opens something; this constructor installs no click action
    // itself.
    if (!single) {
        auto *chevron = Ui::symbolLabel(QStringLiteral("chevron.right"), 12, Theme::tertiaryText());
        chevron->setObjectName(QStringLiteral("chevron"));
        header->addWidget(chevron);
    }
    col->addLayout(header);

    // A number without a phone, or whose phone equals its name, gets no separate name line.
    if (number.phone && *number.phone != number.name)
        col->addWidget(Ui::textLabel(number.name, Theme::systemFont(11), Theme::secondaryText()));

    auto *where = new QHBoxLayout;
    where->setSpacing(5);
    // A missing place and one whose parts are all empty count the same: both show the orange
    // notice.
    const bool known = number.whereInfo && !number.whereInfo->text().isEmpty();
    where->addWidget(Ui::symbolLabel(QStringLiteral("iphone"), 10, known ? commsGrey() : Theme::orange()));
    where->addWidget(commsLabel(known ? number.whereInfo->text() : QStringLiteral("не записан в «Телефонах и симках»"),
                                Theme::systemFont(11), known ? commsGrey() : Theme::orange()),
                     1);
    col->addLayout(where);

    col->addWidget(badge(number.headline, Theme::systemFont(11, QFont::DemiBold), commsColor(number.level),
                         Theme::withAlpha(commsColor(number.level), 0.1), QMargins(8, 3, 8, 3), 6),
                   0, Qt::AlignLeft);
    // This is the wrapping label that makes the card's height depend on its width.
    if (number.detail && !number.detail->isEmpty())
        col->addWidget(commsLabel(*number.detail, Theme::systemFont(11), commsRed(), true));
    col->addWidget(commsDivider());
    for (const auto &row : numberRows(number, word)) {
        auto *line = new QHBoxLayout;
        line->addWidget(Ui::textLabel(row.first, Theme::systemFont(11), Theme::secondaryText()));
        line->addStretch(1);
        line->addWidget(Ui::textLabel(row.second, Ui::withDigits(Theme::systemFont(11, QFont::DemiBold)),
                                      Theme::primaryText()));
        col->addLayout(line);
    }
    // The search goes through all levels, badge texts included, and has to come last: a child
    // added after it would take clicks itself.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

} // namespace Comms
