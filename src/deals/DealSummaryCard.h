#pragma once

// The deal page's summary: the positions line, the status menu with the
// creation time and the total, and the discount line.

#include "api/Deals.h"
#include "deals/DealCard.h"

class QLabel;

namespace Deals {

class StatusMenuButton;

// The deal page's own accent colour (sRGB 61, 37, 137).
QColor dealPageBrand();

class DealSummaryCard : public DealCard {
    Q_OBJECT
public:
    explicit DealSummaryCard(QWidget *parent = nullptr);
    void setDeal(const Api::DealDetail &deal, bool changingStatus);
    StatusMenuButton *statusMenu() const { return m_menu; }

signals:
    void statusChosen(const QString &key);

private:
    QLabel *m_positions;
    StatusMenuButton *m_menu;
    QLabel *m_created;
    QLabel *m_total;
    QWidget *m_discountRow;
    QLabel *m_code;
    QLabel *m_discount;
    QLabel *m_was;
};

} // namespace Deals
