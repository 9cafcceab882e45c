#pragma once

// The deal page's metadata: "ID: " and the deal id (selectable), and the last
// update time when there is one.

#include "api/Deals.h"
#include "deals/DealCard.h"

class QLabel;

namespace Deals {

class DealMetaCard : public DealCard {
    Q_OBJECT
public:
    explicit DealMetaCard(QWidget *parent = nullptr);
    void setDeal(const Api::DealDetail &deal);

private:
    QLabel *m_id;
    QLabel *m_updated;
};

} // namespace Deals
