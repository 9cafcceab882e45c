#pragma once

// The deal page's positions: title and kind, "×" quantity from 2 on, and the
// line's sum (price times quantity).

#include "api/Deals.h"
#include "deals/DealCard.h"

namespace Deals {

class DealItemsCard : public DealCard {
    Q_OBJECT
public:
    explicit DealItemsCard(QWidget *parent = nullptr);
    void setItems(const QList<Api::DealDetailItem> &items);

private:
    QVBoxLayout *m_rows;
    QList<Api::DealDetailItem> m_items;
    bool m_shown = false;
};

} // namespace Deals
