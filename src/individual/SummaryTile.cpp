/*
 * Draws a tile from its symbol, value and title. sizeHint and paintEvent share the same fonts,
 * icon size and paddings, so a change to one layout must be repeated in the other.
 */
#include "individual/SummaryTile.h"

#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QPainter>

namespace Individual {

namespace {
QFont valueFont()
{
    return Ui::Theme::monospacedDigits(Ui::Theme::systemFont(20, QFont::Bold));
}
QFont titleFont()
{
    return Ui::Theme::systemFont(10);
}
constexpr int kIcon = 16;
} // namespace

SummaryTile::SummaryTile(const QString &title, const QString &symbol, const QColor &color, QWidget *parent)
    : QWidget(parent), m_title(title), m_symbol(symbol), m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SummaryTile::setValue(int value)
{
    m_value = value;
    setAccessibleName(m_title + QLatin1Char(' ') + QString::number(value));
    // The width depends on the digits, so going from 9 to 10 may need a new layout as well as a
    // repaint.
    updateGeometry();
    update();
}

// The wider of the two texts sets the width: 60 pixels of text give 14 + 16 + 9 + 60 + 14 = 113.
QSize SummaryTile::sizeHint() const
{
    const QFontMetrics v(valueFont()), t(titleFont());
    const int textW = std::max(v.horizontalAdvance(QString::number(m_value)), t.horizontalAdvance(m_title));
    return QSize(14 + kIcon + 9 + textW + 14, 9 + v.height() + t.height() + 9);
}

void SummaryTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The one-pixel pen is centred on the path, so the half-pixel inset keeps the whole border
    // inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Ui::Theme::withAlpha(Ui::Theme::primaryText(), 0.08), 1));
    p.setBrush(Ui::Theme::surface());
    p.drawRoundedRect(r, 12, 12);
    Ui::Icons::paint(p, QRectF(14, (height() - kIcon) / 2.0, kIcon, kIcon), m_symbol, m_color);
    const QFontMetrics v(valueFont()), t(titleFont());
    const int x = 14 + kIcon + 9;
    // Centres the value and title as one block when the tile is taller than its hint.
    const int top = (height() - v.height() - t.height()) / 2;
    p.setFont(valueFont());
    p.setPen(Ui::Theme::primaryText());
    p.drawText(QRect(x, top, width() - x, v.height()), Qt::AlignLeft | Qt::AlignVCenter, QString::number(m_value));
    p.setFont(titleFont());
    p.setPen(Ui::Theme::secondaryText());
    p.drawText(QRect(x, top + v.height(), width() - x, t.height()), Qt::AlignLeft | Qt::AlignVCenter, m_title);
}

} // namespace Individual
