#include "deals/DealClientCard.h"

#include "deals/DealSummaryCard.h"
#include "deals/DealsLogic.h"
#include "deals/DealsWidgets.h"
#include "deals/NameLinkButton.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Deals {

namespace {
QLabel *selectable(QWidget *parent)
{
    auto *label = styledLabel(parent, Ui::TextStyle::caption, QFont::Normal, Ui::Theme::secondaryText());
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}
} // namespace

DealClientCard::DealClientCard(QWidget *parent) : DealCard(QStringLiteral("person"), QStringLiteral("Клиент"), parent)
{
    // the name first, the chevron after it
    m_name = new NameLinkButton(this);
    m_name->setTextColor(dealPageBrand());
    connect(m_name, &QAbstractButton::clicked, this, [this] {
        if (!m_deal)
            return;
        if (const auto client = clientOfDeal(*m_deal))
            emit openClient(*client);
    });
    body()->addWidget(m_name, 0, Qt::AlignLeft);
    m_email = selectable(this);
    m_phone = selectable(this);
    body()->addWidget(m_email);
    body()->addWidget(m_phone);
}

QAbstractButton *DealClientCard::nameButton() const
{
    return m_name;
}

void DealClientCard::setDeal(const Api::DealDetail &deal)
{
    m_deal = deal;
    m_name->setText(deal.clientName);
    m_name->updateGeometry();
    m_name->setEnabled(deal.clientId.has_value());
    m_email->setVisible(deal.clientEmail.has_value());
    m_email->setText(deal.clientEmail.value_or(QString()));
    m_phone->setVisible(deal.clientPhone.has_value());
    m_phone->setText(deal.clientPhone.value_or(QString()));
}

} // namespace Deals
