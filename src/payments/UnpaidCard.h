#pragma once

// One card of the unpaid feed: the item's row and, while expanded, the
// client's chat excerpt and journey.

#include "payments/FeedActions.h"

#include <QFrame>

namespace Payments {

class UnpaidCard : public QFrame {
    Q_OBJECT
public:
    UnpaidCard(const Models::AdminUnpaidItem &item, int number, bool expanded, FeedActions &actions,
               QWidget *parent = nullptr);

    static QWidget *unpaidRow(const Models::AdminUnpaidItem &item, std::optional<int> number, int journeyCount,
                              bool expanded, FeedActions &actions, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Payments
