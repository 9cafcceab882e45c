/*
 * Builds the cards of the sales screens and the common top of a block. StatCard creates all its
 * parts once in the constructor; setParams() then stores a copy of the parameters and fills,
 * colours, shows or hides the parts, so one card can pass between loading, failed and ready
 * without being rebuilt. Its getters answer from the stored parameters and the label texts, not
 * from what is visible on screen. SectionStatCard is a simpler card of three labels, and
 * blockTop() gives another widget its column and header row.
 */
#include "sales/StatCard.h"

#include "ui/ElidedLabel.h"

#include "base/Money.h"
#include "ui/CardParts.h"
#include "ui/SmallParts.h"
#include "sales/SalesLogic.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Sales {

using Ui::CardSurface;
using Ui::ShrinkLabel;
using Ui::headingLabel;
using Ui::setLabelColor;
using Ui::setSymbol;
using Ui::symbolLabel;
using Ui::textLabel;
using Ui::withDigits;

namespace {

// A plain frame painted through its palette: the line is the Window colour filling a 1 by 18
// widget, so auto-fill has to stay on.
QWidget *verticalRule(QWidget *parent)
{
    auto *rule = new QFrame(parent);
    rule->setFixedSize(1, 18);
    rule->setAutoFillBackground(true);
    QPalette pal = rule->palette();
    pal.setColor(QPalette::Window, Ui::Theme::quaternaryText());
    rule->setPalette(pal);
    return rule;
}

QColor toneColor(DeltaTone tone)
{
    // There is no default branch, so a compiler that checks switches can point out a tone added
    // later; neutral leaves the switch for the theme colour below.
    switch (tone) {
    case DeltaTone::up: return QColor::fromRgbF(0.2f, 0.62f, 0.36f);
    case DeltaTone::down: return QColor::fromRgbF(0.85f, 0.25f, 0.35f);
    case DeltaTone::neutral: break;
    }
    return Ui::Theme::secondaryText();
}

} // namespace

StatCard::StatCard(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *surface = new CardSurface(12, Ui::Theme::surface(), Ui::Theme::quaternaryText(), 1, this);
    outer->addWidget(surface);
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(14, 11, 14, 11);
    column->setSpacing(6);

    auto *titleRow = new QHBoxLayout;
    m_title = headingLabel(QString(), surface);
    m_titleSymbol = symbolLabel(QStringLiteral("creditcard"), 11, Ui::Theme::quaternaryText(), surface);
    titleRow->addWidget(m_title);
    titleRow->addStretch(1);
    titleRow->addWidget(m_titleSymbol);
    column->addLayout(titleRow);

    auto *amountRow = new QHBoxLayout;
    amountRow->setSpacing(9);
    m_amount = new ShrinkLabel(withDigits(Ui::Theme::systemFont(22, QFont::Bold)), 0.5, surface);
    amountRow->addWidget(m_amount, 0, Qt::AlignBottom);
    m_countRule = verticalRule(surface);
    amountRow->addWidget(m_countRule, 0, Qt::AlignVCenter);
    // The number and its word share one box, so setParams() can show or hide them with a single
    // call; the rule in front is a separate widget and has to be switched along with it.
    m_countBox = new QWidget(surface);
    auto *countRow = new QHBoxLayout(m_countBox);
    countRow->setContentsMargins(0, 0, 0, 0);
    countRow->setSpacing(3);
    m_count = textLabel(QString(), withDigits(Ui::Theme::systemFont(18, QFont::Bold)), Ui::Theme::primaryText(),
                        m_countBox);
    m_countWord = textLabel(QString(), Ui::Theme::font(Ui::TextStyle::caption), Ui::Theme::secondaryText(), m_countBox);
    countRow->addWidget(m_count, 0, Qt::AlignBaseline);
    countRow->addWidget(m_countWord, 0, Qt::AlignBaseline);
    amountRow->addWidget(m_countBox, 0, Qt::AlignBottom);
    m_extraRule = verticalRule(surface);
    amountRow->addWidget(m_extraRule, 0, Qt::AlignVCenter);
    m_extra = new ShrinkLabel(Ui::Theme::font(Ui::TextStyle::caption), 0.7, surface);
    m_extra->setColor(Ui::Theme::secondaryText());
    amountRow->addWidget(m_extra, 1, Qt::AlignBottom);
    amountRow->addStretch(0);
    column->addLayout(amountRow);
    // The callback is looked up in m_params at the moment of the press, so the line is wired once
    // and uses the retry from the latest setParams(). Without a retry the press does nothing.
    m_failedLine = Ui::failedText(
        [this] {
            if (m_params.retry)
                m_params.retry();
        },
        surface);
    column->addWidget(m_failedLine);

    m_comparison = new QWidget(surface);
    auto *cmpRow = new QHBoxLayout(m_comparison);
    cmpRow->setContentsMargins(0, 0, 0, 0);
    cmpRow->setSpacing(4);
    m_arrow = symbolLabel(QStringLiteral("minus"), 9, Ui::Theme::secondaryText(), m_comparison);
    m_delta = textLabel(QString(), withDigits(Ui::Theme::systemFont(11, QFont::DemiBold)), Ui::Theme::secondaryText(),
                        m_comparison);
    cmpRow->addWidget(m_arrow);
    cmpRow->addWidget(m_delta);
    cmpRow->addWidget(textLabel(QStringLiteral("к среднему за 90 дней"), Ui::Theme::systemFont(10),
                                Ui::Theme::secondaryText(), m_comparison));
    cmpRow->addStretch(1);
    column->addWidget(m_comparison);

    m_net = new QWidget(surface);
    auto *netRow = new QHBoxLayout(m_net);
    netRow->setContentsMargins(0, 0, 0, 0);
    netRow->setSpacing(4);
    m_netAmount = new ShrinkLabel(withDigits(Ui::Theme::systemFont(13, QFont::DemiBold)), 0.6, m_net);
    m_netCaption = textLabel(QString(), Ui::Theme::systemFont(10), Ui::Theme::secondaryText(), m_net);
    netRow->addWidget(m_netAmount, 0, Qt::AlignBottom);
    netRow->addWidget(m_netCaption, 0, Qt::AlignBottom);
    netRow->addStretch(1);
    column->addWidget(m_net);

    // The card takes extra width but is never stretched above its preferred height, so cards in a
    // tall column keep their shape.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // Comes last because setParams() writes to every part created above; default parameters put
    // the card in a defined state before the owner sets real ones.
    setParams({});
}

// Brings the whole card in line with params. Every call decides the visibility of each optional
// part again, so nothing from an earlier state stays on show, and callers pass the full set rather
// than a change.
void StatCard::setParams(const StatCardParams &params)
{
    // Stored first because amountColor() and comparisonHint(), called further down, read m_params
    // and not the argument.
    m_params = params;
    m_title->setText(params.title.toUpper());
    setSymbol(m_titleSymbol, params.forecast ? QStringLiteral("chart.line.uptrend.xyaxis") : QStringLiteral("creditcard"),
              11, Ui::Theme::quaternaryText());
    // A card without figures: loading, or failed with its retry line.
    const bool noFigures = params.loading || params.failed;
    m_failedLine->setVisible(params.failed);
    m_amount->setVisible(!params.failed);
    // Failure wins over loading: with both set the amount is empty and hidden, and only the retry
    // line stands in its place.
    m_amount->setText(params.failed ? QString() : params.loading ? loadingText() : Lumera::rub(params.amount));
    m_amount->setColor(noFigures ? Ui::Theme::tertiaryText() : amountColor());

    // Tests whether a count was given, not its value, so a count of 0 is shown as "0".
    const bool counted = params.count.has_value() && !noFigures;
    m_countRule->setVisible(counted);
    m_countBox->setVisible(counted);
    m_count->setText(params.count ? QString::number(*params.count) : QString());
    m_countWord->setText(params.countLabel);

    // Depends only on the extra text being given, so unlike the count, comparison and net parts it
    // stays while the card is loading or has failed.
    m_extraRule->setVisible(params.extra.has_value());
    m_extra->setVisible(params.extra.has_value());
    m_extra->setText(params.extra.value_or(QString()));

    m_comparison->setVisible(params.deltaVs90.has_value() && !noFigures);
    // Filled only when it is shown. Otherwise the labels keep the previous delta while hidden,
    // which is why comparisonText() asks comparisonShown() before reading them.
    if (params.deltaVs90 && !noFigures) {
        const DeltaLook look = deltaLook(*params.deltaVs90);
        const QColor color = toneColor(look.tone);
        setSymbol(m_arrow, look.symbol, 9, color);
        m_delta->setText(look.text);
        setLabelColor(m_delta, color);
        m_comparison->setToolTip(comparisonHint());
    }

    m_net->setVisible(params.showNet && !noFigures);
    // The net line is 0.91 of the amount, the same share as the net row of avgCheckGrid(): 10 000
    // gives 9 100. It is written even while hidden, so netText() alone does not tell whether it is
    // on show; netShown() does.
    m_netAmount->setText(Lumera::rub(params.amount * 0.91));
    m_netAmount->setColor(params.accent);
    m_netCaption->setText(params.forecast ? QStringLiteral("чистыми при темпе") : QStringLiteral("чистыми"));
}

QString StatCard::amountText() const { return m_amount->text(); }
QString StatCard::countText() const
{
    // Repeats the condition setParams() uses for the count box, since the label keeps its number
    // while the box is hidden.
    return m_params.count && !m_params.loading && !m_params.failed ? m_count->text() + " " + m_countWord->text()
                                                                   : QString();
}
QString StatCard::loadingText() { return QStringLiteral("Загрузка…"); }
QString StatCard::extraText() const { return m_params.extra ? m_extra->text() : QString(); }
bool StatCard::comparisonShown() const
{
    // Works from the parameters rather than isVisible(), which would be false for a card not yet
    // on screen. It must stay equal to the condition in setParams().
    return m_params.deltaVs90.has_value() && !m_params.loading && !m_params.failed;
}
QString StatCard::comparisonText() const { return comparisonShown() ? m_delta->text() : QString(); }
QString StatCard::comparisonSymbol() const { return m_arrow->property("symbol").toString(); }
QColor StatCard::comparisonColor() const
{
    // Worked out anew from the delta, so it does not depend on the label having been filled;
    // without a delta the colour is invalid.
    return m_params.deltaVs90 ? toneColor(deltaLook(*m_params.deltaVs90).tone) : QColor();
}
QString StatCard::comparisonHint() const
{
    return QStringLiteral("Средний за 90 дней: ") + m_params.avg90Hint.value_or(QString());
}
bool StatCard::netShown() const { return m_params.showNet && !m_params.loading && !m_params.failed; }
QString StatCard::netText() const { return m_netAmount->text(); }
QString StatCard::netCaption() const { return m_netCaption->text(); }
QString StatCard::titleSymbol() const { return m_titleSymbol->property("symbol").toString(); }
// Forecast cards show their amount in the accent colour, the others in the normal text colour;
// setParams() replaces both with a paler one while there are no figures.
QColor StatCard::amountColor() const { return m_params.forecast ? m_params.accent : Ui::Theme::primaryText(); }

SectionStatCard::SectionStatCard(const QString &title, const QString &value, const QString &subtitle,
                                 const QColor &valueColor, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *surface = new CardSurface(16, Ui::Theme::surface(), Ui::Theme::quaternaryText(), 1, this);
    outer->addWidget(surface);
    auto *column = new QVBoxLayout(surface);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(6);
    m_title = textLabel(title, Ui::Theme::font(Ui::TextStyle::subheadline), Ui::Theme::secondaryText(), surface);
    m_value = textLabel(value, Ui::roundedTitleFont(), valueColor, surface);
    m_subtitle = textLabel(subtitle, Ui::Theme::font(Ui::TextStyle::caption), Ui::Theme::secondaryText(), surface);
    column->addWidget(m_title);
    column->addWidget(m_value);
    column->addWidget(m_subtitle);
    // A floor for the width, so short values do not make the card narrow; in a wrapping layout it
    // also affects when a card moves to the next line.
    setMinimumWidth(210);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
}

// Replaces the texts only; the value's colour stays as given to the constructor.
void SectionStatCard::set(const QString &title, const QString &value, const QString &subtitle)
{
    m_title->setText(title);
    m_value->setText(value);
    m_subtitle->setText(subtitle);
}

QString SectionStatCard::title() const { return m_title->text(); }
QString SectionStatCard::value() const { return m_value->text(); }
QString SectionStatCard::subtitle() const { return m_subtitle->text(); }

QLabel *elidedNote(const QString &text, QWidget *parent)
{
    auto *label = new Ui::ElidedLabel(text, parent);
    label->setFont(Ui::Theme::systemFont(10));
    Ui::setLabelColor(label, Ui::Theme::tertiaryText());
    // With the Ignored policy the layout disregards the text's preferred width, so a long note is
    // elided instead of forcing the block to be wider.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

BlockTop blockTop(QWidget *block, const QString &heading, const QString &note)
{
    // Installs the layout on block itself, so block must not have one yet: Qt refuses a second
    // layout on the same widget.
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(20, 14, 20, 0);
    column->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    // The heading is made without a parent and gets block as its parent when the header row is
    // added to the column below.
    header->addWidget(Ui::headingLabel(heading));
    header->addWidget(elidedNote(note, block), 1);
    header->addStretch(1);
    column->addLayout(header);
    // Both layouts are returned so the caller can go on filling them: content goes under the
    // header through column, extra controls into the heading's row through header. The block owns
    // both.
    return {column, header};
}

} // namespace Sales
