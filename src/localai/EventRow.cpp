/*
 * Builds one timeline row from child widgets, all in the constructor: a badge, a column of texts
 * that takes the spare width, and an amount. The event is read once and not kept, so a row does
 * not follow later changes to it.
 */
#include "localai/EventRow.h"

#include "localai/TintedDisc.h"
#include "base/DateText.h"
#include "base/Money.h"
#include "ui/CardParts.h"
#include "ui/ChipBadge.h"
#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

using Models::ClientEventKind;
using Ui::TextStyle;
using Ui::Theme;

namespace LocalAI {

QColor EventRow::kindColor(ClientEventKind kind, const QColor &accent)
{
    switch (kind) {
    case ClientEventKind::paymentSuccess: return Theme::green();
    case ClientEventKind::paymentFailed: return Theme::red();
    case ClientEventKind::paymentPending: return Theme::orange();
    case ClientEventKind::messageIn: return QColor(37, 211, 102);
    case ClientEventKind::messageOut: return QColor(0, 136, 204);
    // Kinds without a colour of their own take the caller's accent.
    default: return accent;
    }
}

EventRow::EventRow(const Models::ClientEvent &event, QColor accent, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(12);
    auto *badge = new TintedDisc(TintedDisc::Shows::symbol, Models::systemIcon(event.kind),
                                 kindColor(event.kind, accent), 28, this);
    // Aligned to the top so the badge stays beside the title when the texts run over several
    // lines.
    row->addWidget(badge, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    QLabel *title = Ui::textLabel(event.title, Theme::font(TextStyle::callout, QFont::Medium), Theme::primaryText(), this);
    title->setWordWrap(true);
    titleLine->addWidget(title, 1);
    // An unset label and an empty one are treated alike, so no blank chip appears.
    if (event.instanceLabel && !event.instanceLabel->isEmpty())
        titleLine->addWidget(new Ui::ChipBadge(*event.instanceLabel, this));
    texts->addLayout(titleLine);
    if (event.subtitle && !event.subtitle->isEmpty()) {
        // At most two lines.
        QLabel *sub = Ui::textLabel(*event.subtitle, Theme::font(TextStyle::caption), Theme::secondaryText(), this);
        sub->setWordWrap(true);
        // Measured in the label's own font: a line spacing of 15 pixels caps the height at 30, and
        // wrapped text beyond that is cut off without an ellipsis.
        sub->setMaximumHeight(QFontMetrics(sub->font()).lineSpacing() * 2);
        texts->addWidget(sub);
    }
    // Shown in the computer's own time zone, so one event can read differently on two machines.
    texts->addWidget(Ui::textLabel(
        Lumera::formatDate(event.at,
                           {Lumera::DateField::day, Lumera::DateField::monthShort, Lumera::DateField::hour,
                            Lumera::DateField::minute},
                           QTimeZone::systemTimeZone()),
        Theme::font(TextStyle::caption2), Theme::secondaryText(), this));
    row->addLayout(texts, 1);
    // A zero or negative amount is left out just like a missing one.
    if (event.amount && *event.amount > 0)
        row->addWidget(Ui::textLabel(Lumera::rub(*event.amount), Theme::monospacedDigits(Theme::font(TextStyle::body, QFont::Bold)),
                                     Theme::primaryText(), this),
                       0, Qt::AlignTop);
}

} // namespace LocalAI
