#include "deals/DealCard.h"

#include "deals/DealsWidgets.h"
#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace Deals {

DealCard::DealCard(const QString &symbol, const QString &title, QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_body = new QVBoxLayout(this);
    m_body->setContentsMargins(12, 12, 12, 12);
    m_body->setSpacing(8);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    const QFont font = Ui::Theme::font(Ui::TextStyle::callout, QFont::DemiBold);
    auto *icon = new QLabel(this);
    const int px = QFontMetrics(font).height();
    icon->setPixmap(Ui::Icons::pixmap(symbol, Ui::Theme::primaryText(), px, devicePixelRatioF()));
    m_title = plainLabel(title, this);
    m_title->setFont(font);
    titleRow->addWidget(icon);
    titleRow->addWidget(m_title, 1);
    m_body->addLayout(titleRow);
}

void DealCard::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString DealCard::title() const
{
    return m_title->text();
}

void DealCard::clear(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            delete w;
        else if (QLayout *child = item->layout()) {
            clear(child);
            delete child;
        }
        delete item;
    }
}

void DealCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    p.setPen(QPen(Ui::Theme::quaternaryText(), 0.5));
    p.setBrush(Ui::Theme::surface());
    p.drawRoundedRect(r, 12, 12);
}

} // namespace Deals
