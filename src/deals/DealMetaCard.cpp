#include "deals/DealMetaCard.h"

#include "deals/DealsLogic.h"
#include "deals/DealsWidgets.h"

#include <QFontDatabase>
#include <QLabel>
#include <QVBoxLayout>

namespace Deals {

DealMetaCard::DealMetaCard(QWidget *parent) : DealCard(QStringLiteral("info.circle"), QStringLiteral("Метаданные"), parent)
{
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_id = styledLabel(this, Ui::TextStyle::caption2, QFont::Normal, Ui::Theme::tertiaryText());
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The theme sizes its fonts in pixels: the code face takes the same size.
    mono.setPixelSize(Ui::Theme::font(Ui::TextStyle::caption2).pixelSize());
    m_id->setFont(mono);
    m_id->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_updated = styledLabel(this, Ui::TextStyle::caption2, QFont::Normal, Ui::Theme::tertiaryText());
    lines->addWidget(m_id);
    lines->addWidget(m_updated);
    body()->addLayout(lines);
}

void DealMetaCard::setDeal(const Api::DealDetail &deal)
{
    m_id->setText(QStringLiteral("ID: ") + deal.id);
    m_updated->setVisible(deal.updatedAt.has_value());
    if (deal.updatedAt)
        m_updated->setText(QStringLiteral("Обновлена: ") + longDateTime(*deal.updatedAt));
}

} // namespace Deals
