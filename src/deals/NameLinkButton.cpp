#include "deals/NameLinkButton.h"

#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QPainter>

namespace Deals {

namespace {
constexpr int kGap = 6;
int chevronSize()
{
    return QFontMetrics(Ui::Theme::font(Ui::TextStyle::caption2)).height() - 4;
}
} // namespace

NameLinkButton::NameLinkButton(QWidget *parent) : QAbstractButton(parent)
{
    setFont(Ui::Theme::font(Ui::TextStyle::callout, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize NameLinkButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(text()) + kGap + chevronSize() + 2, fm.height() + 4);
}

void NameLinkButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double fade = isEnabled() ? 1.0 : 0.5;
    const QFontMetrics fm(font());
    const int textW = std::min(fm.horizontalAdvance(text()), width() - kGap - chevronSize());
    p.setFont(font());
    p.setPen(Ui::Theme::withAlpha(m_color.isValid() ? m_color : Ui::Theme::brand(), fade));
    p.drawText(QRect(0, 0, textW, height()), Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text(), Qt::ElideRight, textW));
    const int s = chevronSize();
    Ui::Icons::paint(p, QRectF(textW + kGap, (height() - s) / 2.0, s, s), QStringLiteral("chevron.right"),
                     Ui::Theme::withAlpha(Ui::Theme::tertiaryText(), fade));
}

} // namespace Deals
