#pragma once

// The deal page's client: the name as a button that opens the client card
// (disabled without a client id), then the e-mail and the phone, selectable.

#include "api/Deals.h"
#include "deals/DealCard.h"
#include "records/Client.h"

class QAbstractButton;
class QLabel;

namespace Deals {

class NameLinkButton;

class DealClientCard : public DealCard {
    Q_OBJECT
public:
    explicit DealClientCard(QWidget *parent = nullptr);
    void setDeal(const Api::DealDetail &deal);
    QAbstractButton *nameButton() const;

signals:
    void openClient(const Models::AdminClient &client);

private:
    NameLinkButton *m_name;
    QLabel *m_email;
    QLabel *m_phone;
    std::optional<Api::DealDetail> m_deal;
};

} // namespace Deals
