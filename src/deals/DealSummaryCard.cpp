/*
 * Shows a deal's main facts: positions, status, creation date, total and an optional discount row.
 * The constructor creates the widgets once and setDeal() refills them for each new state, hiding
 * parts that have no data. A status picked in the menu is only passed on as a signal; the card
 * shows a new status when setDeal() is next called.
 */
#include "deals/DealSummaryCard.h"

#include "base/Money.h"
#include "deals/DealsLogic.h"
#include "deals/DealsWidgets.h"
#include "deals/StatusMenuButton.h"
#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Deals {

QColor dealPageBrand()
{
    // A fixed colour, unlike the other text colours here, which come from Ui::Theme.
    return QColor(61, 37, 137);
}

DealSummaryCard::DealSummaryCard(QWidget *parent) : DealCard(QStringLiteral("briefcase"), QStringLiteral("Сводка"), parent)
{
    m_positions = styledLabel(this, Ui::TextStyle::title3, QFont::Bold, dealPageBrand());
    m_positions->setWordWrap(true);
    body()->addWidget(m_positions);

    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(10);
    m_menu = new StatusMenuButton(this);
    connect(m_menu, &StatusMenuButton::chosen, this, &DealSummaryCard::statusChosen);
    statusRow->addWidget(m_menu);
    m_created = styledLabel(this, Ui::TextStyle::caption, QFont::Normal, Ui::Theme::secondaryText());
    statusRow->addWidget(m_created);
    statusRow->addStretch();
    m_total = styledLabel(this, Ui::TextStyle::title3, QFont::Bold, Ui::Theme::primaryText());
    m_total->setFont(Ui::Theme::monospacedDigits(m_total->font()));
    statusRow->addWidget(m_total);
    body()->addLayout(statusRow);

    // A widget rather than a bare layout, so that the whole row can be hidden with one call.
    m_discountRow = new QWidget(this);
    auto *discount = new QHBoxLayout(m_discountRow);
    discount->setContentsMargins(0, 0, 0, 0);
    discount->setSpacing(8);
    auto *tag = new QLabel(m_discountRow);
    tag->setPixmap(Ui::Icons::pixmap(QStringLiteral("tag"), Ui::Theme::secondaryText(), 12, devicePixelRatioF()));
    discount->addWidget(tag);
    m_code = styledLabel(m_discountRow, Ui::TextStyle::caption, QFont::DemiBold, Ui::Theme::primaryText());
    discount->addWidget(m_code);
    m_discount = styledLabel(m_discountRow, Ui::TextStyle::caption, QFont::Normal, Ui::Theme::green());
    discount->addWidget(m_discount);
    m_was = styledLabel(m_discountRow, Ui::TextStyle::caption, QFont::Normal, Ui::Theme::tertiaryText());
    // font() returns a read-only reference, so the strike-out is set on a copy and that is put
    // back.
    QFont struck = m_was->font();
    struck.setStrikeOut(true);
    m_was->setFont(struck);
    discount->addWidget(m_was);
    discount->addStretch();
    body()->addWidget(m_discountRow);
}

void DealSummaryCard::setDeal(const Api::DealDetail &deal, bool changingStatus)
{
    const QString line = positionsLine(deal.items);
    m_positions->setText(line);
    // Hidden when there is no text, so an empty label leaves no gap above the status row.
    m_positions->setVisible(!line.isEmpty());
    m_menu->setStatus(deal.status);
    m_menu->setBusy(changingStatus);
    // Without a date the label keeps its earlier text but is hidden, so the old date is not seen.
    m_created->setVisible(deal.createdAt.has_value());
    if (deal.createdAt)
        m_created->setText(QStringLiteral("создана ") + longDateTime(*deal.createdAt));
    m_total->setText(Lumera::rub(deal.total));

    // The discount amount alone decides about the row: with an amount of 0, a code or an original
    // price is not shown either.
    m_discountRow->setVisible(deal.discountAmount > 0);
    m_code->setVisible(deal.discountCode.has_value());
    m_code->setText(deal.discountCode.value_or(QString()));
    // The amount is positive here, so the minus sign is part of the text.
    m_discount->setText(QStringLiteral("скидка \u2212") + Lumera::rub(deal.discountAmount));
    // An original amount of 0 counts as none, which avoids a struck-out zero price.
    m_was->setVisible(deal.originalAmount > 0);
    m_was->setText(QStringLiteral("было ") + Lumera::rub(deal.originalAmount));
}

} // namespace Deals
