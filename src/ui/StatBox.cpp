/*
 * Shows a title over a value whose font shrinks when the box is too narrow for it. Setting the
 * value and resizing both run fitValue, which picks the font from the current width; the size
 * hints measure separately, so a shrunken font does not feed back into the layout.
 */
#include "ui/StatBox.h"

#include "ui/Theme.h"

#include <QFontMetrics>
#include <QLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace Ui {

StatBox::StatBox(const QString &title, const QColor &color, int valuePixels, QWidget *parent)
    : QWidget(parent), m_title(title), m_color(color), m_valuePixels(valuePixels)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(3);
    // Only the label holds the upper-cased text; m_title keeps the title as given, and title()
    // returns that.
    m_titleLabel = new QLabel(title.toUpper(), this);
    QFont tf = Theme::systemFont(10, QFont::DemiBold);
    tf.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    m_titleLabel->setFont(tf);
    QPalette tp = m_titleLabel->palette();
    tp.setColor(QPalette::WindowText, Theme::secondaryText());
    m_titleLabel->setPalette(tp);
    m_valueLabel = new QLabel(this);
    QPalette vp = m_valueLabel->palette();
    vp.setColor(QPalette::WindowText, color);
    m_valueLabel->setPalette(vp);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_valueLabel);
    fitValue();
}

void StatBox::setValue(const QString &value)
{
    // The text goes in first, because both fitValue and the size hints measure what the label
    // holds.
    m_valueLabel->setText(value);
    fitValue();
    updateGeometry();
}

QSize StatBox::sizeFor(double scale) const
{
    // Builds the font afresh instead of asking the value label, whose font fitValue may have
    // shrunk.
    QFont f = Theme::monospacedDigits(Theme::systemFont(m_valuePixels, QFont::Bold));
    f.setPixelSize(qRound(m_valuePixels * scale));
    const QFontMetrics value(f);
    const QFontMetrics title(m_titleLabel->font());
    const QMargins m = layout()->contentsMargins();
    const int width = std::max(title.horizontalAdvance(m_titleLabel->text()),
                               value.horizontalAdvance(m_valueLabel->text()));
    return QSize(width + m.left() + m.right() + 2,
                 title.height() + layout()->spacing() + value.height() + m.top() + m.bottom());
}

QSize StatBox::sizeHint() const
{
    return sizeFor(1.0);
}

QSize StatBox::minimumSizeHint() const
{
    // Only the width gives way; the height stays that of the full size.
    return QSize(sizeFor(0.6).width(), sizeHint().height());
}

QString StatBox::value() const
{
    return m_valueLabel->text();
}

void StatBox::fitValue()
{
    // Full size when it fits; down to 0.6 of it when the box is narrow.
    QFont f = Theme::monospacedDigits(Theme::systemFont(m_valuePixels, QFont::Bold));
    const QMargins m = layout()->contentsMargins();
    const int room = width() - m.left() - m.right();
    // With 20 pixels the sizes tried are 20, 19, 18 and so on. If none fits, the last one tried
    // stays; with no room at all the loop is skipped and the full size stays.
    for (double scale = 1.0; scale >= 0.6 && room > 0; scale -= 0.05) {
        f.setPixelSize(qRound(m_valuePixels * scale));
        if (QFontMetrics(f).horizontalAdvance(m_valueLabel->text()) <= room)
            break;
    }
    m_valueLabel->setFont(f);
}

void StatBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitValue();
}

void StatBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inside, the 1-pixel outline covers whole pixels and is not cut at the edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 14, 14);
    p.fillPath(path, Theme::surface());
    QColor outline = m_color;
    outline.setAlphaF(0.18);
    p.setPen(QPen(outline, 1));
    p.drawPath(path);
}

} // namespace Ui
