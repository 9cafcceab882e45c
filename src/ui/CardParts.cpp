/*
 * Supplies small building blocks for cards: painted surfaces, labels with a set font and colour,
 * symbol pictures, and a one-line label that shrinks its text to fit. Surfaces whose layout trades
 * height for width work with the parent's layout: a resize announces the new height, and the size
 * hint then reports it.
 */
#include "ui/CardParts.h"
#include "ui/ElidedLabel.h"

#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QPainterPath>
#include <QtMath>

namespace Ui {

CardSurface::CardSurface(qreal radius, QColor fill, QColor stroke, qreal strokeWidth, QWidget *parent)
    : QFrame(parent), m_radius(radius), m_fill(std::move(fill)), m_stroke(std::move(stroke)), m_strokeWidth(strokeWidth)
{
    // Takes all the width it can get but grows no taller than its hint, so the hint has to be
    // right for the current width.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

QSize CardSurface::sizeHint() const
{
    QSize s = QFrame::sizeHint();
    // The plain hint does not know the actual width; at that width wrapped text may need more
    // lines. Before the first layout the width may be 0, and the plain hint stands.
    if (layout() && layout()->hasHeightForWidth() && width() > 0)
        s.setHeight(std::max(s.height(), heightForWidth(width())));
    return s;
}

void CardSurface::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    if (!layout() || !layout()->hasHeightForWidth())
        return;
    // A new width may need another height: ask the parent's layout again.
    const int wanted = heightForWidth(width());
    if (wanted != m_hintedHeight) {
        // Remembered so that only a change of the wanted height asks for another layout pass;
        // otherwise each resize would set off the next.
        m_hintedHeight = wanted;
        updateGeometry();
    }
}

void CardSurface::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // A pen is centred on its outline, so half of it would fall outside the widget: a stroke of 2
    // moves the outline in by 1.
    const qreal inset = m_stroke.isValid() ? m_strokeWidth / 2 : 0;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setBrush(m_fill);
    if (m_stroke.isValid()) {
        QPen pen(m_stroke);
        pen.setWidthF(m_strokeWidth);
        p.setPen(pen);
    } else {
        p.setPen(Qt::NoPen);
    }
    p.drawRoundedRect(r, m_radius, m_radius);
}

RoundedFill::RoundedFill(qreal radius, QColor fill, QWidget *parent)
    : QWidget(parent), m_radius(radius), m_fill(std::move(fill))
{
}

void RoundedFill::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    fillRounded(p, QRectF(rect()), m_radius, m_fill);
}

// Leaves antialiasing switched on in the caller's painter.
void fillRounded(QPainter &p, const QRectF &rect, qreal radius, const QColor &fill)
{
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    p.fillPath(path, fill);
}

// A ratio of 2.0 gives 2, while 1.25 gives nothing, so the caller must handle screens with
// fractional scaling.
std::optional<int> wholePixelRatio(const QWidget &widget)
{
    const qreal ratio = widget.devicePixelRatioF();
    if (ratio != qreal(int(ratio)))
        return std::nullopt;
    return int(ratio);
}

QPixmap paintedPicture(QSize size, int dpr, const std::function<void(QPainter &)> &draw)
{
    // `size` is in logical pixels and `draw` works in them too: 100 x 40 at ratio 2 is a pixmap of
    // 200 x 80. It starts with undefined content, hence the transparent fill.
    QPixmap picture(size * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    draw(p);
    // The painter must let go of the picture before it is handed out.
    p.end();
    return picture;
}

QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new PlainLabel(text, parent);
    // Markup in the text is shown as typed, not interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setLabelColor(label, color);
    return label;
}

void setLabelColor(QLabel *label, const QColor &color)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    label->setPalette(pal);
}

QLabel *headingLabel(const QString &text, QWidget *parent)
{
    QFont font = Theme::systemFont(10, QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    // A heading ends in "…" where its card gets narrower than it.
    return elidedLabel(text, font, Theme::secondaryText(), parent);
}

QLabel *symbolLabel(const QString &symbol, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    setSymbol(label, symbol, size, color);
    return label;
}

void setSymbol(QLabel *label, const QString &symbol, int size, const QColor &color)
{
    // Rendered for the label's pixel ratio at the time of this call. The property keeps the
    // symbol's name readable on the label, which otherwise holds only a picture.
    label->setPixmap(Icons::pixmap(symbol, color, size, label->devicePixelRatioF()));
    label->setFixedSize(size, size);
    label->setProperty("symbol", symbol);
}

QFont roundedTitleFont()
{
    return Theme::systemFont(28, QFont::Bold);
}

QFont withDigits(QFont font)
{
    return Theme::monospacedDigits(std::move(font));
}

// `font` needs a size in pixels: fittedFont() scales pixelSize(), which is -1 for a font set in
// points.
ShrinkLabel::ShrinkLabel(const QFont &font, qreal minimumScale, QWidget *parent)
    : QWidget(parent), m_font(font), m_color(Theme::primaryText()), m_minimumScale(minimumScale)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ShrinkLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void ShrinkLabel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QFont ShrinkLabel::fittedFont() const
{
    QFont font = m_font;
    const qreal full = QFontMetricsF(m_font).horizontalAdvance(m_text);
    // Also catches an empty text, which would otherwise divide by zero.
    if (full <= width() || full <= 0)
        return font;
    // A 20 pixel font whose text is 200 wide gets scale 0.75 and 15 pixels in a width of 150. In a
    // width of 60 the scale stops at a minimum of, say, 0.5, so the font is 10 pixels and the text
    // still too wide.
    const qreal scale = std::max(m_minimumScale, width() / full);
    font.setPixelSize(std::max(1, int(std::floor(m_font.pixelSize() * scale))));
    return font;
}

QSize ShrinkLabel::sizeHint() const
{
    // Measured with the full font, so the height stays the same however far the text shrinks.
    const QFontMetricsF fm(m_font);
    return {qCeil(fm.horizontalAdvance(m_text)) + 1, qCeil(fm.height())};
}

QSize ShrinkLabel::minimumSizeHint() const
{
    const QFontMetricsF fm(m_font);
    // Half the width of the text at its smallest scale: 200 at 0.5 allows 50. Between 100 and 50
    // the text is cut short.
    return {qCeil(fm.horizontalAdvance(m_text) * m_minimumScale / 2), qCeil(fm.height())};
}

void ShrinkLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QFont font = fittedFont();
    p.setFont(font);
    p.setPen(m_color);
    const QFontMetricsF fm(font);
    // Does nothing while the shrunk text fits; it shortens the text once the minimum scale is
    // reached.
    const QString shown = fm.elidedText(m_text, Qt::ElideRight, width());
    p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine, shown);
}

} // namespace Ui
