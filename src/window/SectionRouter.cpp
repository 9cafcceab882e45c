/*
 * Turns a section into the widget that fills its column. sectionView asks the shared registry
 * first and falls back to an EmptySectionPage, which paints a heading and an emblem from nothing
 * but the section's title and icon.
 */
#include "window/SectionRouter.h"

#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace Window {

EmptySectionPage::EmptySectionPage(Section section, QWidget *parent) : QWidget(parent), m_section(section)
{
    setObjectName(QStringLiteral("emptySection"));
    setAccessibleName(sectionTitle(section));
    setMinimumSize(200, 200);
}

void EmptySectionPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QString title = sectionTitle(m_section);

    // The section's title as the page's own heading.
    p.setPen(Ui::Theme::brand());
    p.setFont(Ui::Theme::font(Ui::TextStyle::title));
    p.drawText(QRectF(32, 22, width() - 64, 34), Qt::AlignLeft | Qt::AlignVCenter, title);

    // In the middle: the section's symbol on a soft disc, its title under it.
    const QPointF c(width() / 2.0, height() * 0.44);
    // The halo's radius of 84 is half of 168, so it fades to nothing exactly at the ellipse's rim
    // and shows no edge.
    QRectF glow(0, 0, 168, 168);
    glow.moveCenter(c);
    QRadialGradient halo(c, 84);
    halo.setColorAt(0, Ui::Theme::withAlpha(Ui::Theme::brandBright(), 0.10));
    halo.setColorAt(1, Ui::Theme::withAlpha(Ui::Theme::brandBright(), 0.0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(glow);
    QRectF disc(0, 0, 96, 96);
    disc.moveCenter(c);
    Ui::Theme::paintShadow(p, disc, 48, 12, QPointF(0, 4), QColor(61, 0, 139, 40));
    QLinearGradient g(disc.topLeft(), disc.bottomRight());
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(1, QColor(244, 239, 253));
    p.setBrush(g);
    p.setPen(QPen(Ui::Theme::withAlpha(Ui::Theme::brand(), 0.10), 1));
    p.drawEllipse(disc);
    // Insets of 27 on both sides of the 96 wide disc leave the symbol a square of 42.
    Ui::Icons::paint(p, disc.adjusted(27, 27, -27, -27), sectionIcon(m_section), Ui::Theme::brand());
}

QWidget *sectionView(Section section, const Nav::SectionContext &context)
{
    // A null answer leads to the empty page, which is created under the same parent.
    if (QWidget *view = Nav::SectionRegistry::shared().createSection(section, context))
        return view;
    return new EmptySectionPage(section, context.parent);
}

} // namespace Window
