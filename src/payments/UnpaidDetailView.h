#pragma once

// One unpaid item in full: what, how much, when, why it failed, where the
// client came from, contact links and the way into the client's card.

#include "payments/DetailBlocks.h"
#include "records/Client.h"
#include "records/Unpaid.h"

#include <QUrl>
#include <functional>

namespace Payments {

class UnpaidDetailView : public DetailSheetFrame {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> close;
        std::function<void(const Models::AdminClient &)> openClient;
        std::function<void(const QUrl &)> openUrl; // the desktop's handler by default
    };
    UnpaidDetailView(const Models::AdminUnpaidItem &item, Callbacks callbacks, QWidget *parent = nullptr);

    void tapClient();
    // The contact links shown, in order (title and address).
    const QList<std::pair<QString, QUrl>> &links() const { return m_links; }

private:
    Models::AdminUnpaidItem m_item;
    Callbacks m_callbacks;
    QList<std::pair<QString, QUrl>> m_links;
};

} // namespace Payments
