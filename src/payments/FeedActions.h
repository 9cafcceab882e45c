#pragma once

// What the feed cards ask of the section that hosts them: every tap only
// changes the section's state or asks the window to show something.

#include "payments/CardLogic.h"
#include "records/Client.h"

namespace Payments {

class FeedActions {
public:
    virtual ~FeedActions() = default;
    virtual void toggleExpanded(const QString &key) = 0;
    virtual void showPayment(const Models::AdminPayment &payment) = 0;
    virtual void showUnpaid(const Models::AdminUnpaidItem &item) = 0;
    virtual void openClient(const Models::AdminClient &client) = 0;
    virtual void openLeadAction(const Models::AdminUnpaidItem &item, LeadActionKind kind) = 0;
    virtual void showNyufa(const NyufaInfo &info) = 0;
    // A page of the school's web administration ("/admin/..."), in the browser.
    virtual void openWebPage(const QString &path) = 0;
    // "nameFirst" or "productFirst".
    virtual QString payLayout() const = 0;
    // The session's unpaid items (the journeys are read from them).
    virtual const QList<Models::AdminUnpaidItem> &unpaid() const = 0;
    virtual QDateTime now() const = 0;
};

} // namespace Payments
