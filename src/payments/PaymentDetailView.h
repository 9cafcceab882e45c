#pragma once

// One received payment in full: amount and status, where the money goes
// after tax and commission, the client's journey, the robots' work and the
// client. Hand-overs close the sheet first, then call back.

#include "payments/DetailBlocks.h"
#include "records/Client.h"
#include "records/Payment.h"
#include "records/Unpaid.h"

#include <functional>

class Session;

namespace Payments {

class PaymentDetailView : public DetailSheetFrame {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> close;
        std::function<void(const Models::AdminClient &)> openClient;
        std::function<void(const Models::AdminUnpaidItem &)> openUnpaid; // may be empty
    };
    PaymentDetailView(const Models::AdminPayment &payment, Session &session, Callbacks callbacks, QWidget *parent = nullptr);

    void rebuild();
    void tapClient();
    void tapJourney(const Models::AdminUnpaidItem &item);

private:
    Models::AdminPayment m_payment;
    Session &m_session;
    Callbacks m_callbacks;
    QWidget *m_body = nullptr;
};

} // namespace Payments
