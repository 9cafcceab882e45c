#include "ui/StyledLooks.h"

#include "ui/Looks.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QProxyStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

namespace Ui {

namespace {

const char *const kLook = "lumeraButtonLook";
const char *const kFieldLook = "lumeraFieldLook";
const char *const kBareField = "lumeraBareField";

QColor eightBit(const QColor &color)
{
    return color.isValid() ? QColor::fromRgba(color.rgba()) : color;
}

QBrush eightBit(const QBrush &brush)
{
    if (brush.style() != Qt::SolidPattern)
        return brush;
    return QBrush(eightBit(brush.color()));
}

class KitStyle : public QProxyStyle {
public:
    static const ButtonLook *lookOf(const QWidget *widget)
    {
        if (!widget)
            return nullptr;
        const QVariant value = widget->property(kLook);
        return value.isValid() ? static_cast<const ButtonLook *>(value.constData()) : nullptr;
    }

    static const FieldLook *fieldLookOf(const QWidget *widget)
    {
        if (!widget)
            return nullptr;
        const QVariant value = widget->property(kFieldLook);
        return value.isValid() ? static_cast<const FieldLook *>(value.constData()) : nullptr;
    }

    static QMargins fieldBox(const FieldLook &look)
    {
        const int b = look.borderWidth;
        return look.padding + QMargins(b, b, b, b);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        const FieldLook *look = element == PE_PanelLineEdit || element == PE_FrameLineEdit ? fieldLookOf(widget) : nullptr;
        if (!look) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        if (element == PE_FrameLineEdit)
            return;
        const bool focused = option->state & State_HasFocus;
        const QColor border = focused && look->focusBorder.isValid() ? look->focusBorder : look->border;
        paintBox(*painter, option->rect, look->fill.isValid() ? QBrush(look->fill) : QBrush(), border, look->borderWidth,
                 look->radius);
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *data) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter) {
            if (const FieldLook *look = fieldLookOf(widget); look && look->passwordCharacter)
                return look->passwordCharacter;
        }
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override
    {
        if (element == SE_LineEditContents) {
            if (const FieldLook *look = fieldLookOf(widget))
                return visualRect(option->direction, option->rect, option->rect.marginsRemoved(fieldBox(*look)));
        }
        return QProxyStyle::subElementRect(element, option, widget);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        if (type == CT_LineEdit) {
            if (const FieldLook *field = fieldLookOf(widget)) {
                const QMargins box = fieldBox(*field);
                return size + QSize(box.left() + box.right(), box.top() + box.bottom());
            }
            const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
            if (widget && widget->property(kBareField).toBool() && frame && frame->lineWidth == 0)
                return size;
        }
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
        const bool enabled = option->state & State_Enabled;
        const bool pressed = enabled && (option->state & (State_Sunken | State_On));
        const bool hovered = enabled && (option->state & State_MouseOver);
        QBrush fill = look->fill;
        if (!enabled && look->disabledFill.style() != Qt::NoBrush)
            fill = look->disabledFill;
        else if (pressed && look->pressedFill.style() != Qt::NoBrush)
            fill = look->pressedFill;
        else if (hovered && look->hoverFill.style() != Qt::NoBrush)
            fill = look->hoverFill;

        const QRect rect = option->rect;
        QColor border;
        if (look->borderWidth > 0)
            border = !enabled && look->disabledBorder.isValid() ? look->disabledBorder : look->border;
        paintBox(*painter, rect, fill, border, look->borderWidth, look->radius);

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
        if (look->alignment & (Qt::AlignLeft | Qt::AlignRight))
            drawAlignedLabel(label, look->alignment, painter, widget);
        else
            QProxyStyle::drawControl(CE_PushButtonLabel, &label, painter, widget);
        painter->setFont(font);
    }

private:
    // Icon and text together at one side of the button.
    void drawAlignedLabel(const QStyleOptionButton &button, Qt::Alignment alignment, QPainter *p, const QWidget *widget) const
    {
        QRect textRect = button.rect;
        int flags = Qt::TextShowMnemonic | Qt::AlignVCenter;
        if (!proxy()->styleHint(SH_UnderlineShortcut, &button, widget))
            flags |= Qt::TextHideMnemonic;
        if (!button.icon.isNull()) {
            QIcon::Mode mode = button.state & State_Enabled ? QIcon::Normal : QIcon::Disabled;
            if (mode == QIcon::Normal && (button.state & State_HasFocus))
                mode = QIcon::Active;
            const QIcon::State state = button.state & State_On ? QIcon::On : QIcon::Off;
            const QPixmap pixmap = button.icon.pixmap(button.iconSize, p->device()->devicePixelRatio(), mode, state);
            const int pw = int(pixmap.width() / pixmap.devicePixelRatio());
            const int ph = int(pixmap.height() / pixmap.devicePixelRatio());
            const int spacing = 4;
            int labelWidth = pw;
            if (!button.text.isEmpty())
                labelWidth += button.fontMetrics.boundingRect(button.rect, flags, button.text).width() + spacing;
            const int x = alignment & Qt::AlignLeft ? textRect.x() : textRect.x() + textRect.width() - labelWidth;
            QRect iconRect(x, textRect.y() + (textRect.height() - ph) / 2, pw, ph);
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

KitStyle *kitStyle()
{
    static auto *style = [] {
        auto *s = new KitStyle;
        s->setParent(qApp);
        return s;
    }();
    return style;
}

} // namespace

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
    if (!button->testAttribute(Qt::WA_SetPalette))
        useStandardPalette(button);
    if (look.minimumHeight > 0)
        button->setMinimumHeight(look.minimumHeight + look.padding.top() + look.padding.bottom() + 2 * look.borderWidth);
    button->setStyle(kitStyle());
    button->updateGeometry();
    button->update();
}

void keepTextLineHeight(QLineEdit *field)
{
    field->setProperty(kBareField, true);
    field->setStyle(kitStyle());
    field->updateGeometry();
}

void setFieldLook(QLineEdit *field, const FieldLook &look)
{
    FieldLook kept = look;
    kept.fill = eightBit(look.fill);
    kept.border = eightBit(look.border);
    kept.focusBorder = eightBit(look.focusBorder);
    field->setProperty(kFieldLook, QVariant::fromValue(kept));
    if (!field->testAttribute(Qt::WA_SetPalette))
        useStandardPalette(field);
    if (look.text.isValid() || look.selection.isValid()) {
        QPalette palette = field->palette();
        if (look.text.isValid()) {
            // The hint shows in the text colour at half its opacity.
            QColor hint = eightBit(look.text);
            palette.setColor(QPalette::Text, hint);
            hint.setAlpha((hint.alpha() + 1) / 2);
            palette.setColor(QPalette::PlaceholderText, hint);
        }
        if (look.selection.isValid())
            palette.setColor(QPalette::Highlight, eightBit(look.selection));
        field->setPalette(palette);
    }
    field->setStyle(kitStyle());
    field->updateGeometry();
    field->update();
}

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
