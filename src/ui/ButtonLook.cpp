/*
 * Gives push buttons their own look through one shared style. setButtonLook() stores the look as a
 * property on the button and installs the style, which reads the property back whenever it
 * measures or paints. Painting goes from fill to border to label, with colours chosen by the
 * button's state. Whatever has no look, or is not a push button, goes to the base style unchanged.
 */
#include "ui/ButtonLook.h"

#include "ui/Looks.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QProxyStyle>
#include <QStyleOptionButton>

namespace Ui {

namespace {

// The property that ties a button to its look. Its value is read back by a cast without a type
// check, so only a ButtonLook may be stored under this name.
const char *const kLook = "lumeraButtonLook";

// Rounds a colour to 8 bits a channel. An invalid colour has to stay invalid, because it means
// "not set" when the style picks colours; its rgba() would come back as a valid opaque black.
QColor eightBit(const QColor &color)
{
    return color.isValid() ? QColor::fromRgba(color.rgba()) : color;
}

QBrush eightBit(const QBrush &brush)
{
    // Gradients, textures and the empty brush pass through as they are; only a solid brush has a
    // single colour to round.
    if (brush.style() != Qt::SolidPattern)
        return brush;
    return QBrush(eightBit(brush.color()));
}

// The outline the fill takes: the rectangle with quarter-ellipse corners,
// drawn along the middle of a border of `border` pixels.
QPainterPath outline(const QRectF &rect, qreal r, qreal border)
{
    // For a rectangle of 100 x 40 at the origin, r 10 and border 2, half is 1: the top edge runs
    // from (10, 1) to (90, 1), and the next arc's box is 18 wide from x 81 to 99, so the arc ends
    // at (99, 10), where the right edge begins.
    const qreal half = border / 2;
    QPainterPath path;
    qreal y = rect.y() + half;
    path.moveTo(rect.x() + r, y);
    path.lineTo(rect.right() - r, y);
    qreal x = rect.right() - half;
    path.arcTo(x - 2 * r + border, y, 2 * r - border, 2 * r - border, 90, -90);
    path.lineTo(x, rect.bottom() - r);
    y = rect.bottom() - half;
    path.arcTo(x - 2 * r + border, y - 2 * r + border, 2 * r - border, 2 * r - border, 0, -90);
    path.lineTo(rect.x() + r, y);
    x = rect.left() + half;
    path.arcTo(x, rect.bottom() - 2 * r + half, 2 * r - border, 2 * r - border, 270, -90);
    path.lineTo(x, rect.top() + r);
    path.arcTo(x, rect.top() + half, 2 * r - border, 2 * r - border, 180, -90);
    path.closeSubpath();
    return path;
}

// Two 45-degree arcs of a corner pair, drawn by the edge between them.
void cornerArcs(QPainter &p, const QRectF &first, int firstStart, int firstSpan, const QRectF &second, int secondStart,
                int secondSpan)
{
    // drawArc() counts in sixteenths of a degree, so 45 degrees become 720. Positive spans run
    // anticlockwise.
    p.drawArc(first, firstStart * 16, firstSpan * 16);
    p.drawArc(second, secondStart * 16, secondSpan * 16);
}

// A solid border of one width and colour: each edge as a band, then its
// halves of the rounded corners, bottom, right, left and top in turn.
void drawBorder(QPainter &p, const QRect &rect, int width, const QColor &color, int r)
{
    // `r` may be 0, and then the four bands alone make the border. Otherwise each band stops `r`
    // short of the corners, and each corner's quarter circle is shared by its two edges, 45
    // degrees each.
    const QRectF br(rect);
    const qreal w = width;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QBrush(color), w, Qt::SolidLine, Qt::SquareCap);
    const qreal h = w / 2;
    // The size of the arcs' boxes, measured along the middle of the stroke: r 10 and width 2 give
    // 18, and a pen of 2 then covers the corner from its outer edge to 2 pixels inside.
    const qreal d = 2 * r - w;
    // Fills one straight edge without a pen, which would widen it, then puts the pen back for the
    // arcs that follow.
    auto band = [&](const QRectF &edge) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRect(edge);
        p.setBrush(Qt::NoBrush);
        p.setPen(pen);
    };
    // Bottom.
    {
        const qreal x1 = br.x() + r, y1 = br.y() + br.height() - w, x2 = br.x() + br.width() - r, y2 = br.y() + br.height();
        band(QRectF(x1, y1, x2 - x1, y2 - y1));
        if (r)
            cornerArcs(p, QRectF(x1 - r + h, y2 - 2 * r + h, d, d), -90, -45, QRectF(x2 - r + h, y2 - 2 * r + h, d, d), -90,
                       45);
    }
    // Right.
    {
        const qreal x1 = br.x() + br.width() - w, y1 = br.y() + r, x2 = br.x() + br.width(), y2 = br.y() + br.height() - r;
        band(QRectF(x1, y1, x2 - x1, y2 - y1));
        if (r)
            cornerArcs(p, QRectF(x2 - 2 * r + h, y1 - r + h, d, d), 45, -45, QRectF(x2 - 2 * r + h, y2 - r + h, d, d), 315,
                       45);
    }
    // Left.
    {
        const qreal x1 = br.x(), y1 = br.y() + r, x2 = br.x() + w, y2 = br.y() + br.height() - r;
        band(QRectF(x1, y1, x2 - x1, y2 - y1));
        if (r)
            cornerArcs(p, QRectF(x1 + h, y1 - r + h, d, d), 135, 45, QRectF(x1 + h, y2 - r + h, d, d), 180, 45);
    }
    // Top.
    {
        const qreal x1 = br.x() + r, y1 = br.y(), x2 = br.left() + br.width() - r, y2 = br.y() + w;
        band(QRectF(x1, y1, x2 - x1, y2 - y1));
        if (r)
            cornerArcs(p, QRectF(x1 - r + h, y1 + h, d, d), 135, -45, QRectF(x2 - r + h, y1 + h, d, d), 45, 45);
    }
    p.restore();
}

// One instance serves many buttons, so it keeps nothing about them: whatever differs between
// buttons has to come from the look or the style option.
class ButtonLookStyle : public QProxyStyle {
public:
    static const ButtonLook *lookOf(const QWidget *widget)
    {
        if (!widget)
            return nullptr;
        const QVariant value = widget->property(kLook);
        return value.isValid() ? static_cast<const ButtonLook *>(value.constData()) : nullptr;
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        // The look replaces the base style's own margins completely. The minimum height applies to
        // the content, before padding and border: content of 60 x 16 with minimum 20, padding 10
        // at the sides and 5 above and below, and border 1 gives 82 x 32.
        const ButtonLook *look = type == CT_PushButton ? lookOf(widget) : nullptr;
        if (!look)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const int b = 2 * look->borderWidth;
        return size.expandedTo(QSize(0, look->minimumHeight)) + QSize(look->padding.left() + look->padding.right() + b, look->padding.top() + look->padding.bottom() + b);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const ButtonLook *look = element == CE_PushButton ? lookOf(widget) : nullptr;
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        if (!look || !button) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // A checked button counts as pressed, and a disabled one as neither pressed nor hovered.
        const bool enabled = option->state & State_Enabled;
        const bool pressed = enabled && (option->state & (State_Sunken | State_On));
        const bool hovered = enabled && (option->state & State_MouseOver);
        // The first state that applies and has a brush of its own wins, in the order disabled,
        // pressed, hovered. A pressed button without a pressed fill therefore still takes the
        // hover fill while the mouse is over it, and the plain fill is the last resort.
        QBrush fill = look->fill;
        if (!enabled && look->disabledFill.style() != Qt::NoBrush)
            fill = look->disabledFill;
        else if (pressed && look->pressedFill.style() != Qt::NoBrush)
            fill = look->pressedFill;
        else if (hovered && look->hoverFill.style() != Qt::NoBrush)
            fill = look->hoverFill;

        const QRect rect = option->rect;
        // A radius that does not fit is dropped, not reduced: 20 on a button 36 high needs 40, so
        // the corners become square.
        const int r = 2 * look->radius <= rect.width() && 2 * look->radius <= rect.height() ? look->radius : 0;
        if (fill.style() != Qt::NoBrush) {
            if (r > 0) {
                painter->save();
                painter->setRenderHint(QPainter::Antialiasing);
                // The fill ends in the middle of the border, so the border drawn afterwards covers
                // its smoothed edge.
                painter->fillPath(outline(QRectF(rect), r, look->borderWidth), fill);
                painter->restore();
            } else {
                painter->fillRect(rect, fill);
            }
        }
        if (look->borderWidth > 0) {
            const QColor border = !enabled && look->disabledBorder.isValid() ? look->disabledBorder : look->border;
            if (border.isValid())
                drawBorder(*painter, rect, look->borderWidth, border, r);
        }

        // The label is drawn from a copy of the option, because the caller's is const. Its
        // rectangle loses padding and border, the same amounts that sizeFromContents() added.
        QStyleOptionButton label(*button);
        label.rect = rect.marginsRemoved(look->padding + QMargins(look->borderWidth, look->borderWidth, look->borderWidth,
                                                                  look->borderWidth));
        const QColor text = !enabled && look->disabledText.isValid() ? look->disabledText : look->text;
        if (text.isValid())
            label.palette.setColor(QPalette::ButtonText, text);
        const QFont font = painter->font();
        if (look->underline || (look->hoverUnderline && hovered)) {
            QFont underlined = font;
            underlined.setUnderline(true);
            painter->setFont(underlined);
        }
        // Centred labels are left to the base style. Only the label element is asked of it, so its
        // own button frame is not drawn over the fill.
        if (look->alignment & (Qt::AlignLeft | Qt::AlignRight))
            drawAlignedLabel(label, look->alignment, painter, widget);
        else
            QProxyStyle::drawControl(CE_PushButtonLabel, &label, painter, widget);
        // The painter belongs to the caller, so an underline must not stay on it.
        painter->setFont(font);
    }

private:
    // Icon and text together at one side of the button.
    void drawAlignedLabel(const QStyleOptionButton &button, Qt::Alignment alignment, QPainter *p, const QWidget *widget) const
    {
        QRect textRect = button.rect;
        int flags = Qt::TextShowMnemonic | Qt::AlignVCenter;
        // Where the style hides shortcut underlines, the "&" is still taken out of the text but no
        // line is drawn.
        if (!proxy()->styleHint(SH_UnderlineShortcut, &button, widget))
            flags |= Qt::TextHideMnemonic;
        if (!button.icon.isNull()) {
            QIcon::Mode mode = button.state & State_Enabled ? QIcon::Normal : QIcon::Disabled;
            if (mode == QIcon::Normal && (button.state & State_HasFocus))
                mode = QIcon::Active;
            const QIcon::State state = button.state & State_On ? QIcon::On : QIcon::Off;
            const QPixmap pixmap = button.icon.pixmap(button.iconSize, p->device()->devicePixelRatio(), mode, state);
            // The pixmap is in device pixels and the layout in logical ones: 32 pixels at ratio 2
            // take up 16.
            const int pw = int(pixmap.width() / pixmap.devicePixelRatio());
            const int ph = int(pixmap.height() / pixmap.devicePixelRatio());
            const int spacing = 4;
            // Icon, gap and text are placed as one block. With an icon of 16 and text of 50 the
            // block is 70 wide; at the right of a rectangle 100 wide the icon starts at 30 and the
            // text at 50.
            int labelWidth = pw;
            if (!button.text.isEmpty())
                labelWidth += button.fontMetrics.boundingRect(button.rect, flags, button.text).width() + spacing;
            const int x = alignment & Qt::AlignLeft ? textRect.x() : textRect.x() + textRect.width() - labelWidth;
            QRect iconRect(x, textRect.y() + (textRect.height() - ph) / 2, pw, ph);
            // Mirrors the icon's place for right-to-left layouts; the text then takes the room on
            // the icon's other side.
            iconRect = visualRect(button.direction, textRect, iconRect);
            flags |= Qt::AlignLeft;
            if (button.direction == Qt::RightToLeft)
                textRect.setRight(iconRect.left() - spacing);
            else
                textRect.setLeft(iconRect.left() + iconRect.width() + spacing);
            p->drawPixmap(iconRect, pixmap);
        } else {
            flags |= int(alignment & Qt::AlignHorizontal_Mask);
        }
        proxy()->drawItemText(p, textRect, flags, button.palette, button.state & State_Enabled, button.text,
                              QPalette::ButtonText);
    }
};

// Made on first use, which needs the application object to exist. setStyle() does not take
// ownership, so the application is the parent that deletes it.
ButtonLookStyle *buttonLookStyle()
{
    static auto *style = [] {
        auto *s = new ButtonLookStyle;
        s->setParent(qApp);
        return s;
    }();
    return style;
}

} // namespace

// Can be called again to change the look: the new copy replaces the stored one, and the calls at
// the end have the button measured and painted anew. Later changes to the caller's `look` have no
// effect.
void setButtonLook(QPushButton *button, const ButtonLook &look)
{
    ButtonLook kept = look;
    kept.fill = eightBit(look.fill);
    kept.hoverFill = eightBit(look.hoverFill);
    kept.pressedFill = eightBit(look.pressedFill);
    kept.disabledFill = eightBit(look.disabledFill);
    kept.text = eightBit(look.text);
    kept.disabledText = eightBit(look.disabledText);
    kept.border = eightBit(look.border);
    kept.disabledBorder = eightBit(look.disabledBorder);
    button->setProperty(kLook, QVariant::fromValue(kept));
    // A palette that was set on the button itself is kept.
    if (!button->testAttribute(Qt::WA_SetPalette))
        useStandardPalette(button);
    // The same sum as in sizeFromContents(), since the widget's minimum counts the whole button:
    // 20 with 5 above and below and border 1 makes 32. With 0 the button's minimum stays as it
    // was.
    if (look.minimumHeight > 0)
        button->setMinimumHeight(look.minimumHeight + look.padding.top() + look.padding.bottom() + 2 * look.borderWidth);
    button->setStyle(buttonLookStyle());
    button->updateGeometry();
    button->update();
}

// Fields not set here keep ButtonLook's defaults; the same goes for filledLook().
ButtonLook flatTextLook(const QColor &color, Qt::Alignment alignment, const QMargins &padding)
{
    ButtonLook look;
    look.text = color;
    look.alignment = alignment;
    look.padding = padding;
    return look;
}

ButtonLook filledLook(const QBrush &fill, const QColor &text, int radius, const QMargins &padding)
{
    ButtonLook look;
    look.fill = fill;
    look.text = text;
    look.radius = radius;
    look.padding = padding;
    return look;
}

} // namespace Ui
