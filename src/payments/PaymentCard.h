#pragma once

// One card of the paid feed: the payment's row and, while expanded, the
// client's chat excerpt and customer journey.

#include "payments/FeedActions.h"
#include "payments/FeedCard.h"
#include "payments/FeedRows.h"


namespace Payments {

class PaymentCard : public FeedCard {
    Q_OBJECT
public:
    PaymentCard(const Models::AdminPayment &payment, int number, bool expanded, FeedActions &actions,
                QWidget *parent = nullptr);

    // The row: who paid, how much, the details and the contact line.
    static QWidget *paymentRow(const Models::AdminPayment &payment, int number, int journeyCount, bool expanded,
                               const QList<Models::AdminUnpaidItem> &journey, FeedActions &actions, QWidget *parent);
};

} // namespace Payments
