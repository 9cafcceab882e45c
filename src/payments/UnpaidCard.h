#pragma once

// One card of the unpaid feed: the item's row and, while expanded, the
// client's chat excerpt and journey.

#include "payments/FeedActions.h"
#include "payments/FeedCard.h"


namespace Payments {

class UnpaidCard : public FeedCard {
    Q_OBJECT
public:
    UnpaidCard(const Models::AdminUnpaidItem &item, int number, bool expanded, FeedActions &actions,
               QWidget *parent = nullptr);

    static QWidget *unpaidRow(const Models::AdminUnpaidItem &item, std::optional<int> number, int journeyCount,
                              bool expanded, FeedActions &actions, QWidget *parent);
};

} // namespace Payments
