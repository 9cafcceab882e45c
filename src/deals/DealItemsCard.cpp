#include "deals/DealItemsCard.h"

#include "base/Money.h"
#include "base/Numbers.h"
#include "deals/DealsLogic.h"
#include "deals/DealsWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Deals {

DealItemsCard::DealItemsCard(QWidget *parent) : DealCard(QStringLiteral("list.bullet"), QString(), parent)
{
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    body()->addLayout(m_rows);
    setItems({});
}

void DealItemsCard::setItems(const QList<Api::DealDetailItem> &items)
{
    if (m_shown && items == m_items)
        return;
    m_shown = true;
    m_items = items;
    setTitle(QStringLiteral("Позиции (%1)").arg(items.size()));
    clear(m_rows);
    if (items.isEmpty()) {
        m_rows->addWidget(styledLabel(this, Ui::TextStyle::caption, QFont::Normal, Ui::Theme::tertiaryText(),
                                      QStringLiteral("Позиций нет")));
        return;
    }
    for (const Api::DealDetailItem &item : items) {
        auto *row = new QWidget(this);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 3, 0, 3);
        auto *left = new QVBoxLayout;
        left->setSpacing(1);
        auto *title = styledLabel(row, Ui::TextStyle::callout, QFont::Normal, Ui::Theme::primaryText(), item.title);
        title->setWordWrap(true);
        left->addWidget(title);
        if (item.refType)
            left->addWidget(styledLabel(row, Ui::TextStyle::caption2, QFont::Normal, Ui::Theme::tertiaryText(),
                                        positionKind(*item.refType)));
        line->addLayout(left, 1);
        if (item.quantity >= 2)
            line->addWidget(styledLabel(row, Ui::TextStyle::caption, QFont::Normal, Ui::Theme::secondaryText(),
                                        QStringLiteral("\u00d7%1").arg(item.quantity)),
                            0, Qt::AlignTop);
        auto *sum = styledLabel(row, Ui::TextStyle::callout, QFont::DemiBold, Ui::Theme::primaryText(),
                                Lumera::rub(item.price * static_cast<double>(item.quantity)));
        sum->setFont(Ui::Theme::monospacedDigits(sum->font()));
        line->addWidget(sum, 0, Qt::AlignTop);
        m_rows->addWidget(row);
    }
}

} // namespace Deals
