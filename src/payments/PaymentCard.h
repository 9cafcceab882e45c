#pragma once

// One card of the paid feed: the payment's row and, while expanded, the
// client's chat excerpt and customer journey.

#include "payments/FeedActions.h"
#include "payments/FeedRows.h"

#include <QFrame>

namespace Payments {

class PaymentCard : public QFrame {
    Q_OBJECT
public:
    PaymentCard(const Models::AdminPayment &payment, int number, bool expanded, FeedActions &actions,
                QWidget *parent = nullptr);

    // The row: who paid, how much, the details and the contact line.
    static QWidget *paymentRow(const Models::AdminPayment &payment, int number, int journeyCount, bool expanded,
                               const QList<Models::AdminUnpaidItem> &journey, FeedActions &actions, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Payments
