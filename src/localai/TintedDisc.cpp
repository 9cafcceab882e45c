/*
 * Paints a disc of fixed size in a faint tint, then a symbol or a text over it in the full colour.
 */
#include "localai/TintedDisc.h"

#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QPainter>

namespace LocalAI {

using Ui::Theme;

TintedDisc::TintedDisc(Shows shows, QString value, QColor color, int diameter, QWidget *parent)
    : QWidget(parent), m_shows(shows), m_value(std::move(value)), m_color(color)
{
    setFixedSize(diameter, diameter);
}

void TintedDisc::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::withAlpha(m_color, 0.16));
    p.drawEllipse(QRectF(rect()));
    if (m_shows == Shows::symbol) {
        // The symbol takes the middle half of the disc.
        const qreal quarter = width() / 4.0;
        // At a width of 28 the quarter is 7, so the symbol gets a 14 by 14 square starting at (7,
        // 7).
        Ui::Icons::paint(p, QRectF(quarter, quarter, 2 * quarter, 2 * quarter), m_value, m_color);
        return;
    }
    p.setPen(m_color);
    // Unlike the symbol, the text does not scale with the diameter.
    p.setFont(Theme::systemFont(18, QFont::DemiBold));
    p.drawText(rect(), Qt::AlignCenter, m_value);
}

} // namespace LocalAI
