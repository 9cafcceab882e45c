/*
 * Sizes and paints a text with a chevron right behind it. The size hint, the eliding and the
 * painting share the same widths: the text's rounded-up advance, a gap, the chevron and two spare
 * points. A layout may squeeze the button below its hint but not stretch it past; the text is then
 * cut while the chevron keeps its size.
 */
#include "deals/NameLinkButton.h"

#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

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

// Advances are fractional: an integer width rounded down elides a text
// that fits. The hint rounds up; the text takes the room the button has.
QSize NameLinkButton::sizeHint() const
{
    const QFontMetricsF fm(font());
    return QSize(int(std::ceil(fm.horizontalAdvance(text()))) + kGap + chevronSize() + 2, int(std::ceil(fm.height())) + 4);
}

QString NameLinkButton::shownText() const
{
    const QFontMetricsF fm(font());
    // What sizeHint() adds for gap, chevron and spare is taken off again here, so at the hinted
    // width the text's full advance remains and nothing is cut.
    return fm.elidedText(text(), Qt::ElideRight, width() - kGap - chevronSize() - 2);
}

void NameLinkButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double fade = isEnabled() ? 1.0 : 0.5;
    const QString shown = shownText();
    const qreal textW = QFontMetricsF(font()).horizontalAdvance(shown);
    p.setFont(font());
    p.setPen(Ui::Theme::withAlpha(m_color.isValid() ? m_color : Ui::Theme::brand(), fade));
    p.drawText(QRectF(0, 0, std::ceil(textW) + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    const int s = chevronSize();
    // Placed behind the text as shown, so the chevron moves left with a cut text.
    Ui::Icons::paint(p, QRectF(std::ceil(textW) + kGap, (height() - s) / 2.0, s, s), QStringLiteral("chevron.right"),
                     Ui::Theme::withAlpha(Ui::Theme::tertiaryText(), fade));
}

} // namespace Deals
