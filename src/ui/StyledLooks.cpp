/*
 * Gives ordinary Qt widgets the kit's look by way of one shared proxy style. The setters store a
 * look or a flag as a dynamic property on the widget and then install that style, which reads the
 * property back whenever it measures or draws and leaves the rest to its base style. The keyboard
 * focus runs beside this: an event filter on the application clears the window's keyboard-focus
 * attribute on a click and lays a ring over controls that show no focus mark of their own. The
 * style, the overlays and self-painting widgets draw the same ring, so it looks alike on them.
 */
#include "ui/StyledLooks.h"

#include "ui/HoverButton.h"
#include "ui/OnePress.h"
#include "ui/Theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QPainter>
#include <QFocusEvent>
#include <QPainterPath>
#include <QPushButton>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionComboBox>
#include <QStyleOptionHeader>
#include <QStyleOptionSlider>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <climits>

namespace Ui {

namespace {

// Names of the dynamic properties that link the setters with the style. Some hold a whole look or
// margins, the others a plain flag. A property that was not set reads as an invalid QVariant,
// which the code takes as "not in this look".
const char *const kLook = "lumeraButtonLook";
const char *const kFieldLook = "lumeraFieldLook";
const char *const kBareField = "lumeraBareField";
const char *const kSlimBar = "lumeraSlimBar";
const char *const kFramePadding = "lumeraFramePadding";
const char *const kComboLook = "lumeraComboLook";
const char *const kCheckLook = "lumeraCheckLook";
const char *const kHeaderLook = "lumeraHeaderLook";
const char *const kItemViewLook = "lumeraItemViewLook";
const char *const kListLook = "lumeraListLook";
// The widget paints the kit's focus ring itself.
const char *const kOwnRing = "lumeraOwnFocusRing";

// The combo box: the field look with a chevron in a column of its own.
constexpr int kChevronRoom = 22;
// The check box: a rounded square.
constexpr int kCheckSize = 16;
constexpr int kCheckRadius = 4;
// A header section's label stands this far inside the section.
const QMargins kHeaderPadding(10, 6, 10, 6);

// Style functions may be called without a widget, so null simply counts as not flagged. A property
// that is missing gives false as well.
bool flagged(const QWidget *widget, const char *key)
{
    return widget && widget->property(key).toBool();
}

// The focus came with the keyboard (Tab), not with a click.
bool keyboardFocus(const QStyleOption *option)
{
    // Both bits are needed: the keyboard bit comes from an attribute of the whole window, so it
    // does not tell which of the window's controls has the focus.
    return (option->state & QStyle::State_HasFocus) && (option->state & QStyle::State_KeyboardFocusChange);
}

// A small chevron pointing down (or up) centred in `box`.
void paintChevron(QPainter &p, const QRectF &box, bool up, const QColor &color)
{
    const QPointF c = box.center();
    const qreal w = 4, h = 2.5;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // The sign of dy flips the shape: pointing down, the ends lie 2.5 above the centre and the tip
    // 2.5 below it; pointing up, the other way round. Without the pen the chevron is 8 wide and 5
    // high.
    const qreal dy = up ? -h : h;
    const QPointF points[] = {{c.x() - w, c.y() - dy}, {c.x(), c.y() + dy}, {c.x() + w, c.y() - dy}};
    p.drawPolyline(points, 3);
    p.restore();
}

// The slim scroll bar: 8 pixels across, a handle of at least 28 pixels with
// corners of 3, set off from the bar's ends by 2 pixels and from its outer
// side by 1; no arrow buttons, nothing drawn behind the handle. Only a
// vertical bar's handle darkens under the pointer.
constexpr int kBarWidth = 8;
constexpr int kHandleMinimum = 28;
constexpr int kHandleRadius = 3;
const QColor kHandle(40, 20, 80, 56);
const QColor kHoveredHandle(40, 20, 80, 96);

// The margins run left, top, right, bottom. A vertical bar of 8 by 100 keeps a groove of 7 by 96,
// and the handle takes the groove's full width.
QMargins slimBarMargins(bool horizontal)
{
    return horizontal ? QMargins(2, 0, 2, 1) : QMargins(0, 2, 1, 2);
}

// An invalid colour means "not set" in the looks and has to stay invalid: converting it through
// rgba() would make it a valid opaque black.
QColor eightBit(const QColor &color)
{
    return color.isValid() ? QColor::fromRgba(color.rgba()) : color;
}

QBrush eightBit(const QBrush &brush)
{
    // Gradients, patterns and the empty brush pass through as they are. An empty brush rebuilt
    // from its colour would become a solid one and start to fill.
    if (brush.style() != Qt::SolidPattern)
        return brush;
    return QBrush(eightBit(brush.color()));
}

// The outline the fill takes: the rectangle with quarter-ellipse corners,
// drawn along the middle of a border of `border` pixels.
QPainterPath outline(const QRectF &rect, qreal r, qreal border)
{
    // The path keeps half a border inside the rectangle, so the fill ends under the middle of the
    // border and leaves no gap beside it. With a border of 1 and a radius of 14 the corner boxes
    // are 13 across.
    const qreal half = border / 2;
    QPainterPath path;
    qreal y = rect.y() + half;
    path.moveTo(rect.x() + r, y);
    path.lineTo(rect.right() - r, y);
    qreal x = rect.right() - half;
    // Qt counts angles counter-clockwise from three o'clock, so a sweep of -90 runs clockwise. The
    // path goes round clockwise from the top left, and each arc starts where the line before it
    // ended.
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
    // drawArc takes its angles in sixteenths of a degree.
    p.drawArc(first, firstStart * 16, firstSpan * 16);
    p.drawArc(second, secondStart * 16, secondSpan * 16);
}

// A solid border of one width and colour: each edge as a band, then its
// halves of the rounded corners, bottom, right, left and top in turn.
void drawBorder(QPainter &p, const QRect &rect, int width, const QColor &color, int r)
{
    const QRectF br(rect);
    const qreal w = width;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QBrush(color), w, Qt::SolidLine, Qt::SquareCap);
    const qreal h = w / 2;
    // The arcs are stroked along the middle of the border, hence the diameter less one width and
    // the offset of h in the boxes below. With a radius of 8 and a width of 1, d is 15 and h is
    // 0.5.
    const qreal d = 2 * r - w;
    // Fills the straight part of an edge as a rectangle, then leaves the painter with the pen on
    // and no brush, which the arcs drawn next rely on.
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
        // A radius of 0 leaves d negative, so square boxes are made of the four bands alone.
        // Otherwise each edge draws the half of both its corners that lies next to it: here from
        // six o'clock 45 degrees to either side. Eight such halves close the four corners.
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

// Since a single instance serves the kit's widgets, it holds nothing about any one of them: what
// differs between widgets is read from their properties on each call. Each override first tests
// for the kit's own cases and passes the rest to QProxyStyle, so a widget without the matching
// property looks as the base style draws it.
class KitStyle : public QProxyStyle {
public:
    // Returns null when no look was kept, which callers take as "use the base style". The cast
    // does not check the type, so this key may only be written with a ButtonLook, as setButtonLook
    // does through keepLook. Use the pointer within the call and do not store it: setting the look
    // again replaces the data behind it.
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

    // The same contract as for the other looks, except that setListLook writes this property
    // itself and fills in a missing selection colour before it does.
    static const ListLook *listLookOf(const QWidget *widget)
    {
        if (!widget)
            return nullptr;
        const QVariant value = widget->property(kListLook);
        return value.isValid() ? static_cast<const ListLook *>(value.constData()) : nullptr;
    }

    // Joins two tests in one pointer: the bar carries the slim flag, and the option really is a
    // slider option. Callers need only check for null before they read its fields.
    static const QStyleOptionSlider *slimBarOption(const QStyleOption *option, const QWidget *widget)
    {
        return widget && widget->property(kSlimBar).toBool() ? qstyleoption_cast<const QStyleOptionSlider *>(option)
                                                            : nullptr;
    }

    // The whole distance from the widget's edge to its content. Measuring and placing both use it,
    // so the room added to a size hint is the room taken off again for the text.
    static QMargins fieldBox(const FieldLook &look)
    {
        const int b = look.borderWidth;
        return look.padding + QMargins(b, b, b, b);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_IndicatorCheckBox && flagged(widget, kCheckLook)) {
            drawCheck(option, painter);
            return;
        }
        if (element == PE_PanelItemViewItem) {
            if (const ListLook *list = listLookOf(widget)) {
                // Only a selected row gets a panel; for other rows nothing is drawn, so the base
                // style's own row backgrounds do not appear in such a list.
                if (option->state & State_Selected)
                    paintBox(*painter, option->rect, list->selection, {}, 0, list->rowRadius);
                return;
            }
        }
        if (element == PE_FrameFocusRect
            && (flagged(widget, kCheckLook) || flagged(widget, kComboLook) || flagged(widget, kItemViewLook)
                || lookOf(widget) || listLookOf(widget))) {
            // Kit controls show the focus only when it came with the keyboard,
            // as the kit's ring (an item view marks its current item so even
            // after a click: the window tells whether the keyboard moved it).
            if (keyboardFocus(option)
                && (!widget || widget->window()->testAttribute(Qt::WA_KeyboardFocusChange)))
                paintFocusRing(*painter, QRectF(option->rect), 6);
            return;
        }
        if (element == PE_IndicatorHeaderArrow && flagged(widget, kHeaderLook)) {
            if (const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option))
                paintChevron(*painter, QRectF(option->rect), header->sortIndicator == QStyleOptionHeader::SortUp,
                             Theme::secondaryText());
            return;
        }
        const FieldLook *look = element == PE_PanelLineEdit || element == PE_FrameLineEdit ? fieldLookOf(widget) : nullptr;
        if (!look) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // The panel element below paints fill and border together. Leaving the separate frame
        // request without effect keeps the border from being laid twice, which would show with a
        // translucent colour.
        if (element == PE_FrameLineEdit)
            return;
        const bool focused = option->state & State_HasFocus;
        // The focus colour is optional: a look without one keeps its ordinary border while
        // focused.
        const QColor border = focused && look->focusBorder.isValid() ? look->focusBorder : look->border;
        paintBox(*painter, option->rect, look->fill.isValid() ? QBrush(look->fill) : QBrush(), border, look->borderWidth,
                 look->radius);
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *data) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter) {
            // A character of zero stands for "not chosen" and leaves the decision to the base
            // style.
            if (const FieldLook *look = fieldLookOf(widget); look && look->passwordCharacter)
                return look->passwordCharacter;
        }
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override
    {
        if (element == SE_ItemViewItemText || element == SE_ItemViewItemDecoration
            || element == SE_ItemViewItemCheckIndicator) {
            if (const ListLook *list = listLookOf(widget)) {
                // The row's content stands the padding inside the row.
                if (const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option)) {
                    // The option is const, so a copy carries the smaller rectangle to the base
                    // style, which then places icon, text and check mark inside it.
                    // sizeFromContents adds the same padding to the row; change the two together,
                    // or the content gets cramped.
                    QStyleOptionViewItem inner(*item);
                    inner.rect = item->rect.marginsRemoved(list->rowPadding);
                    return QProxyStyle::subElementRect(element, &inner, widget);
                }
            }
        }
        if (element == SE_LineEditContents) {
            // visualRect mirrors the result for right-to-left layouts, so the left padding stands
            // at the side where the text begins.
            if (const FieldLook *look = fieldLookOf(widget))
                return visualRect(option->direction, option->rect, option->rect.marginsRemoved(fieldBox(*look)));
        }
        if ((element == SE_ShapedFrameContents || element == SE_FrameContents) && widget) {
            // The padding stands in for the frame, whatever frame is set.
            const QVariant padding = widget->property(kFramePadding);
            if (padding.isValid())
                return visualRect(option->direction, option->rect, option->rect.marginsRemoved(padding.value<QMargins>()));
        }
        return QProxyStyle::subElementRect(element, option, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if ((metric == PM_IndicatorWidth || metric == PM_IndicatorHeight) && flagged(widget, kCheckLook))
            return kCheckSize;
        if (widget && widget->property(kSlimBar).toBool()) {
            // The extent counts the margin at the bar's outer side once more;
            // the size hint keeps the bar's own width.
            if (metric == PM_ScrollBarExtent)
                return kBarWidth + 1;
            if (metric == PM_ScrollBarSliderMin)
                return kHandleMinimum;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override
    {
        if (control == CC_ComboBox && flagged(widget, kComboLook))
            return comboRect(option, sub);
        const QStyleOptionSlider *bar = control == CC_ScrollBar ? slimBarOption(option, widget) : nullptr;
        if (!bar)
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const bool horizontal = bar->orientation == Qt::Horizontal;
        // Everything below is reckoned inside this groove, so the handle keeps its distance from
        // the bar's ends at both extremes of the scroll range.
        const QRect groove = option->rect.marginsRemoved(slimBarMargins(horizontal));
        switch (sub) {
        case SC_ScrollBarGroove:
            return groove;
        // The two arrow buttons get rectangles without extent, so nothing is drawn for them and no
        // press can land on them.
        case SC_ScrollBarSubLine:
            if (!horizontal)
                return QRect(groove.topLeft(), QSize(groove.width(), 0));
            [[fallthrough]];
        case SC_ScrollBarAddLine:
            return horizontal ? QRect(groove.x() + groove.width(), groove.y(), 0, groove.height())
                              : QRect(groove.x(), groove.y() + groove.height(), groove.width(), 0);
        case SC_ScrollBarSlider:
        case SC_ScrollBarAddPage:
        case SC_ScrollBarSubPage:
            break;
        default:
            return QRect();
        }
        // The handle takes the share of the groove that the page takes of the whole content. With
        // a groove of 196, a range of 0 to 300 and a page of 100 it is 100 * 196 / 400 = 49 long.
        // With nothing to scroll it fills the groove.
        const int length = horizontal ? groove.width() : groove.height();
        int handle = length;
        if (bar->maximum != bar->minimum) {
            const uint range = uint(bar->maximum - bar->minimum);
            handle = int((qint64(bar->pageStep) * length) / (range + bar->pageStep));
            // A very large range goes straight to the minimum length. The next line then caps that
            // at the groove, so a bar shorter than 28 pixels still gets a handle that fits.
            if (handle < kHandleMinimum || range > INT_MAX / 2)
                handle = kHandleMinimum;
            handle = std::min(handle, length);
        }
        // The handle travels over what it leaves free. With a groove of 196 and a handle of 49
        // that is 147 pixels, so position 100 of 300 puts it 49 pixels from the groove's start.
        const int start = (horizontal ? groove.left() : groove.top())
            + sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - handle, bar->upsideDown);
        QRect rect = horizontal ? QRect(start, groove.top(), handle, groove.height())
                                : QRect(groove.left(), start, groove.width(), handle);
        // For the page areas the handle's rectangle is replaced by the stretch from the groove's
        // near corner to the handle, or from the handle to the groove's far corner.
        if (sub == SC_ScrollBarSubPage)
            rect = QRect(groove.topLeft(), horizontal ? rect.bottomLeft() : rect.topRight());
        else if (sub == SC_ScrollBarAddPage)
            rect = QRect(horizontal ? rect.topRight() : rect.bottomLeft(), groove.bottomRight());
        // Up to here a horizontal bar is reckoned left to right; this mirrors it inside the groove
        // for right-to-left layouts.
        return visualRect(bar->direction, groove, rect);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        if (control == CC_ComboBox && flagged(widget, kComboLook)) {
            drawCombo(option, painter);
            return;
        }
        const QStyleOptionSlider *bar = control == CC_ScrollBar ? slimBarOption(option, widget) : nullptr;
        if (!bar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // The option names the parts to draw, and the handle is the only one the slim bar has.
        if (!(bar->subControls & SC_ScrollBarSlider))
            return;
        // A bar with nothing to scroll counts as disabled, and a disabled
        // handle never darkens.
        const bool enabled = (bar->state & State_Enabled) && bar->minimum != bar->maximum;
        const bool hovered = bar->orientation == Qt::Vertical && enabled && (bar->state & State_MouseOver)
            && (bar->activeSubControls & SC_ScrollBarSlider);
        // The rectangle comes from the same function that Qt asks for hit testing, so what is
        // painted is what can be dragged.
        paintBox(*painter, proxy()->subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget),
                 hovered ? kHoveredHandle : kHandle, {}, 0, kHandleRadius);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        if (type == CT_ScrollBar && slimBarOption(option, widget)) {
            return static_cast<const QStyleOptionSlider *>(option)->orientation == Qt::Horizontal
                ? QSize(size.width(), kBarWidth)
                : QSize(kBarWidth, size.height());
        }
        if (type == CT_ItemViewItem) {
            if (const ListLook *list = listLookOf(widget)) {
                // The counterpart of subElementRect: the row grows by the padding that is taken
                // off there.
                const QMargins &pad = list->rowPadding;
                return QProxyStyle::sizeFromContents(type, option, size, widget)
                    + QSize(pad.left() + pad.right(), pad.top() + pad.bottom());
            }
        }
        if (type == CT_ComboBox && flagged(widget, kComboLook)) {
            // The text keeps the field's padding on both sides before the chevron's column.
            const QMargins box = fieldBox(fieldLook());
            return size + QSize(box.left() + box.right() + kChevronRoom, box.top() + box.bottom());
        }
        if (type == CT_HeaderSection && flagged(widget, kHeaderLook)) {
            QSize section = QProxyStyle::sizeFromContents(type, option, size, widget);
            // The base size already holds its own margin on both sides, so only the difference to
            // the kit's padding is added. With a margin of 4 that is 20 - 8 = 12 pixels; a margin
            // of 10 or more adds nothing.
            const int margin = QProxyStyle::pixelMetric(PM_HeaderMargin, option, widget);
            section.rwidth() += std::max(0, kHeaderPadding.left() + kHeaderPadding.right() - 2 * margin);
            const int line = option ? option->fontMetrics.height() : 0;
            section.setHeight(std::max(section.height(), line + kHeaderPadding.top() + kHeaderPadding.bottom()));
            return section;
        }
        if (type == CT_LineEdit) {
            if (const FieldLook *field = fieldLookOf(widget)) {
                const QMargins box = fieldBox(*field);
                return size + QSize(box.left() + box.right(), box.top() + box.bottom());
            }
            const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
            // A bare field without a frame is exactly as large as its contents, so nothing the
            // base style would add reaches it. With a frame it goes on to the base style.
            if (widget && widget->property(kBareField).toBool() && frame && frame->lineWidth == 0)
                return size;
        }
        const ButtonLook *look = type == CT_PushButton ? lookOf(widget) : nullptr;
        if (!look)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const int b = 2 * look->borderWidth;
        // The minimum height counts for the content alone; padding and border come on top. The
        // bordered role, with 28, no vertical padding and a border of 1, comes out at least 30
        // high. setButtonLook reckons its minimum the same way.
        return size.expandedTo(QSize(0, look->minimumHeight)) + QSize(look->padding.left() + look->padding.right() + b, look->padding.top() + look->padding.bottom() + b);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_ShapedFrame) {
            // Text boxes are frames to Qt, so their field look is painted here, while line fields
            // take theirs in drawPrimitive. The choice of colours has to stay the same in both
            // places.
            if (const FieldLook *field = fieldLookOf(widget)) {
                const bool focused = option->state & State_HasFocus;
                paintBox(*painter, option->rect, field->fill.isValid() ? QBrush(field->fill) : QBrush(),
                         focused && field->focusBorder.isValid() ? field->focusBorder : field->border, field->borderWidth,
                         field->radius);
                return;
            }
        }
        if (element == CE_ShapedFrame && flagged(widget, kItemViewLook)) {
            // A hairline in the kit's quiet colour, no bevel.
            const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
            if (frame && frame->frameShape != QFrame::NoFrame)
                paintBox(*painter, option->rect, QBrush(), Theme::separator(), 1, 0);
            return;
        }
        if (flagged(widget, kHeaderLook)) {
            if (element == CE_HeaderSection || element == CE_HeaderEmptyArea) {
                const QRect r = option->rect;
                // Sections and the empty stretch behind the last one are painted alike, so the
                // line along the bottom runs on without a break.
                painter->fillRect(r, option->palette.base());
                painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::separator());
                return;
            }
            if (element == CE_HeaderLabel) {
                if (const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option)) {
                    QStyleOptionHeader label(*header);
                    label.palette.setColor(QPalette::ButtonText, Theme::secondaryText());
                    // The base style sets the label in by its own margin, so the rectangle is
                    // narrowed only by what the kit's padding has beyond that. This mirrors the
                    // width added in sizeFromContents.
                    const int margin = QProxyStyle::pixelMetric(PM_HeaderMargin, option, widget);
                    label.rect = label.rect.marginsRemoved(
                        QMargins(std::max(0, kHeaderPadding.left() - margin), 0, std::max(0, kHeaderPadding.right() - margin), 0));
                    QProxyStyle::drawControl(element, &label, painter, widget);
                    return;
                }
            }
        }
        const ButtonLook *look = element == CE_PushButton ? lookOf(widget) : nullptr;
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        if (!look || !button) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        const bool enabled = option->state & State_Enabled;
        // State_On counts as pressed, so a checkable button keeps the pressed fill for as long as
        // it is checked.
        const bool pressed = enabled && (option->state & (State_Sunken | State_On));
        const bool hovered = enabled && (option->state & State_MouseOver);
        QBrush fill = look->fill;
        // An empty brush means that the look has no fill for that state, and the choice moves on:
        // a pressed button without a pressed fill still takes the hover fill under the pointer. A
        // disabled one counts as neither pressed nor hovered and ends at the ordinary fill.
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
        if (keyboardFocus(option))
            paintFocusRing(*painter, QRectF(rect), look->radius);

        QStyleOptionButton label(*button);
        // The label gets what padding and border leave. Only the copy is changed; the ring and box
        // above use the full rectangle.
        label.rect = rect.marginsRemoved(look->padding + QMargins(look->borderWidth, look->borderWidth, look->borderWidth,
                                                                  look->borderWidth));
        const QColor text = !enabled && look->disabledText.isValid() ? look->disabledText : look->text;
        if (text.isValid())
            label.palette.setColor(QPalette::ButtonText, text);
        // The painter belongs to the caller, so its font is kept and put back after the label,
        // underlined or not.
        const QFont font = painter->font();
        if (look->underline || (look->hoverUnderline && hovered)) {
            QFont underlined = font;
            underlined.setUnderline(true);
            painter->setFont(underlined);
        }
        // Without a side to keep to, the base style lays out icon and text; its label drawing
        // still uses the palette and the rectangle changed above.
        if (look->alignment & (Qt::AlignLeft | Qt::AlignRight))
            drawAlignedLabel(label, look->alignment, painter, widget);
        else
            QProxyStyle::drawControl(CE_PushButtonLabel, &label, painter, widget);
        painter->setFont(font);
    }

private:
    static QRect comboRect(const QStyleOptionComplex *option, SubControl sub)
    {
        const QRect r = option->rect;
        const QMargins box = fieldBox(fieldLook());
        switch (sub) {
        case SC_ComboBoxArrow:
            // QRect::right() is the last pixel inside, hence the 1. In a box from 0 to 99 the
            // column starts at 99 + 1 - 22 = 78 and is 22 wide.
            return visualRect(option->direction, r, QRect(r.right() + 1 - kChevronRoom, r.top(), kChevronRoom, r.height()));
        case SC_ComboBoxEditField:
            return visualRect(option->direction, r,
                              r.adjusted(box.left(), box.top(), -kChevronRoom, -box.bottom()));
        default:
            return r;
        }
    }

    void drawCombo(const QStyleOptionComplex *option, QPainter *p) const
    {
        // The combo box keeps only a flag, not a look, so its colours and padding come from
        // fieldLook() on each call. A change there shows in combo boxes at the next paint.
        const FieldLook look = fieldLook();
        const bool enabled = option->state & State_Enabled;
        // The border counts as active with the focus or while the list is open, and that takes
        // precedence over the hover colour.
        const bool active = option->state & (State_HasFocus | State_On);
        const bool hovered = enabled && (option->state & State_MouseOver);
        QColor border = active ? look.focusBorder : look.border;
        if (hovered && !active)
            border = Theme::withAlpha(Theme::brand(), 0.3);
        p->save();
        if (!enabled)
            p->setOpacity(0.5);
        paintBox(*p, option->rect, look.fill, border, look.borderWidth, look.radius);
        // Taking 4 pixels off the right side moves the centre, and with it the chevron, 2 pixels
        // to the left.
        paintChevron(*p, QRectF(comboRect(option, SC_ComboBoxArrow)).adjusted(0, 0, -4, 0), false, Theme::secondaryText());
        p->restore();
        // Drawn after restore(), so the ring does not take on the opacity or other settings used
        // for the box.
        if (keyboardFocus(option))
            paintFocusRing(*p, QRectF(option->rect), look.radius);
    }

    static void drawCheck(const QStyleOption *option, QPainter *p)
    {
        const bool enabled = option->state & State_Enabled;
        // The partly checked state shares the filled box with the checked one; only the mark
        // inside differs.
        const bool on = option->state & (State_On | State_NoChange);
        const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (!enabled)
            p->setOpacity(0.45);
        if (on) {
            p->setPen(Qt::NoPen);
            p->setBrush(Theme::brand());
        } else {
            const bool hovered = enabled && (option->state & State_MouseOver);
            p->setPen(QPen(hovered ? Theme::withAlpha(Theme::brand(), 0.5) : QColor(0xc4, 0xbd, 0xd3), 1));
            p->setBrush(QColor(Qt::white));
        }
        p->drawRoundedRect(box, kCheckRadius, kCheckRadius);
        p->setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const qreal x = box.x(), y = box.y(), w = box.width(), h = box.height();
        // Tested before `on`, which is true for this state too, so a partly checked box gets the
        // dash and not the tick.
        if (option->state & State_NoChange) {
            p->drawLine(QPointF(x + w * 0.28, y + h / 2), QPointF(x + w * 0.72, y + h / 2));
        } else if (on) {
            // The points are fractions of the box, which is 15 by 15 for a 16-pixel indicator
            // after the half-pixel inset.
            const QPointF tick[] = {{x + w * 0.26, y + h * 0.52}, {x + w * 0.43, y + h * 0.69}, {x + w * 0.75, y + h * 0.33}};
            p->drawPolyline(tick, 3);
        }
        p->restore();
    }

    // Icon and text together at one side of the button.
    void drawAlignedLabel(const QStyleOptionButton &button, Qt::Alignment alignment, QPainter *p, const QWidget *widget) const
    {
        QRect textRect = button.rect;
        int flags = Qt::TextShowMnemonic | Qt::AlignVCenter;
        // The base style may ask for mnemonics to stay hidden; the ampersand is then still taken
        // out of the text, and only the underline is left off.
        if (!proxy()->styleHint(SH_UnderlineShortcut, &button, widget))
            flags |= Qt::TextHideMnemonic;
        if (!button.icon.isNull()) {
            QIcon::Mode mode = button.state & State_Enabled ? QIcon::Normal : QIcon::Disabled;
            if (mode == QIcon::Normal && (button.state & State_HasFocus))
                mode = QIcon::Active;
            const QIcon::State state = button.state & State_On ? QIcon::On : QIcon::Off;
            const QPixmap pixmap = button.icon.pixmap(button.iconSize, p->device()->devicePixelRatio(), mode, state);
            // A pixmap for a high-density screen has more pixels than it takes up: 32 pixels at a
            // ratio of 2 count as 16 here.
            const int pw = int(pixmap.width() / pixmap.devicePixelRatio());
            const int ph = int(pixmap.height() / pixmap.devicePixelRatio());
            const int spacing = 4;
            int labelWidth = pw;
            if (!button.text.isEmpty())
                labelWidth += button.fontMetrics.boundingRect(button.rect, flags, button.text).width() + spacing;
            // At the right side, icon, gap and text are measured as one block whose end meets the
            // edge. An icon of 16, a gap of 4 and a text of 60 start 80 pixels before it. The text
            // then follows the icon, left-aligned in both cases.
            const int x = alignment & Qt::AlignLeft ? textRect.x() : textRect.x() + textRect.width() - labelWidth;
            QRect iconRect(x, textRect.y() + (textRect.height() - ph) / 2, pw, ph);
            // In a right-to-left layout the icon is mirrored, and the text takes the space to its
            // left instead of to its right.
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


// The ring the kit lays over a control that takes the focus and shows no
// mark of its own: it lies over the control, lets every click through, and
// paints while the control shows the keyboard focus.
class FocusOverlay : public QWidget {
public:
    explicit FocusOverlay(QWidget *over) : QWidget(over)
    {
        // ringOver looks for a direct child of this name, which is how a control gets no second
        // overlay. Change the name in both places.
        setObjectName(QStringLiteral("kitFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(over->rect());
        // Being a child, the overlay does not hear of its parent's resizing or focus by itself;
        // the filter passes them on. The parent also owns the overlay and deletes it.
        over->installEventFilter(this);
        raise();
        show();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *over = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Resize) {
            setGeometry(over->rect());
        } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            setVisible(over->hasFocus());
            // Over whatever was placed in the control since.
            raise();
        }
        // The filter only watches: returning false lets the control handle the event as usual.
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // This overload checks the window's attribute again, so an overlay left visible after a
        // click paints nothing. It also flags the control as having its ring. The radius is 6, or
        // half the height in controls lower than 12 pixels.
        paintFocusRing(painter, parentWidget(), QRectF(rect()), std::min(6, height() / 2));
    }
};

// Whether `widget` shows the keyboard focus by itself: the kit draws its
// ring (buttons, combo and check boxes in a kit look), it paints the ring
// in its own painting or carries a focus mark, or it is a field whose
// border takes the focus colour.
bool marksOwnFocus(const QWidget *widget)
{
    // The flag is asked first and settles it for a widget of any class. After it, the answer
    // depends on the kind of control: one of these classes without its kit look counts as
    // unmarked, so ringOver gives it an overlay.
    if (flagged(widget, kOwnRing))
        return true;
    if (qobject_cast<const QPushButton *>(widget))
        return widget->property(kLook).isValid();
    if (qobject_cast<const QComboBox *>(widget))
        return flagged(widget, kComboLook);
    if (qobject_cast<const QCheckBox *>(widget))
        return flagged(widget, kCheckLook);
    if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
        || qobject_cast<const QPlainTextEdit *>(widget))
        return widget->property(kFieldLook).isValid();
    return false;
}

// The keyboard focus shows from a Tab (or a shortcut) until the next click:
// a click anywhere in a window ends it there, so a control focused by the
// mouse never shows the ring. A control that takes the focus from the
// keyboard and marks it in no way of its own gets the kit's ring over it.
class KeyboardFocusWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            // A filter on the application also sees events for objects that are not widgets, such
            // as windows, so the type is checked before the cast.
            if (watched->isWidgetType())
                endKeyboardFocus(static_cast<QWidget *>(watched)->window());
            break;
        case QEvent::FocusIn:
            if (watched->isWidgetType()) {
                const auto reason = static_cast<QFocusEvent *>(event)->reason();
                // Focus set by a click or from code does not create an overlay.
                if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
                    ringOver(static_cast<QWidget *>(watched));
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    static void endKeyboardFocus(QWidget *window)
    {
        // Most clicks come when the attribute is already off, and returning here spares the
        // focused control a repaint.
        if (!window->testAttribute(Qt::WA_KeyboardFocusChange))
            return;
        window->setAttribute(Qt::WA_KeyboardFocusChange, false);
        // What showed the ring paints again without it.
        if (QWidget *focused = QApplication::focusWidget(); focused && focused->window() == window)
            focused->update();
    }

    static void ringOver(QWidget *widget)
    {
        // A window of its own gets no ring, nor does a widget that refuses focus, marks it already
        // or has an overlay from an earlier Tab.
        if (widget->isWindow() || widget->focusPolicy() == Qt::NoFocus || marksOwnFocus(widget)
            || widget->findChild<QWidget *>(QStringLiteral("kitFocusRing"), Qt::FindDirectChildrenOnly))
            return;
        // From now on it shows and hides with the control's focus.
        new FocusOverlay(widget);
    }
};

void watchKeyboardFocus()
{
    // The static initialiser runs once, so repeated calls install a single filter. The application
    // object must exist by the first call: it carries the filter and owns it.
    static const bool watching = [] {
        qApp->installEventFilter(new KeyboardFocusWatcher(qApp));
        return true;
    }();
    Q_UNUSED(watching);
}

KitStyle *kitStyle()
{
    // Created on first use, then shared. setStyle does not take ownership of a style, so the
    // application is made its parent. Creating it also switches on the behaviour the kit's widgets
    // rely on, which therefore starts with the first widget that is given a look.
    static auto *style = [] {
        auto *s = new KitStyle;
        s->setParent(qApp);
        watchKeyboardFocus();
        keepQuickPressesToOne(); // a double click is one press
        keepListsToTheUsersChoice(); // no row acts that the user did not choose
        return s;
    }();
    return style;
}

// From now on the kit style draws and sizes `widget`.
void useKitStyle(QWidget *widget)
{
    // A widget's style does not pass to its children, so scroll bars and headers have to be given
    // it separately. Setters write their property before calling this, so that the new size and
    // painting already reflect it.
    widget->setStyle(kitStyle());
    widget->updateGeometry();
    widget->update();
}

// A look's colours as a style sheet's text gives them: eight bits a channel.
void toEightBits(ButtonLook &look)
{
    // A new colour or brush in ButtonLook has to be added to these lists, or it keeps its finer
    // precision.
    for (QBrush *brush : {&look.fill, &look.hoverFill, &look.pressedFill, &look.disabledFill})
        *brush = eightBit(*brush);
    for (QColor *color : {&look.text, &look.disabledText, &look.border, &look.disabledBorder})
        *color = eightBit(*color);
}

void toEightBits(FieldLook &look)
{
    for (QColor *color : {&look.fill, &look.border, &look.focusBorder, &look.text, &look.selection})
        *color = eightBit(*color);
}

// Keeps `look`, its colours in eight bits a channel, under `key` for the kit
// style to read; the widget takes Qt's standard palette unless a palette of
// its own was set. Gives back the look as kept.
template <typename Look>
Look keepLook(QWidget *widget, const char *key, Look look)
{
    toEightBits(look);
    widget->setProperty(key, QVariant::fromValue(look));
    // useStandardPalette itself sets the attribute tested here, so a second look on the same
    // widget leaves the palette alone, along with changes made to it in between.
    if (!widget->testAttribute(Qt::WA_SetPalette))
        useStandardPalette(widget);
    return look;
}

} // namespace

void paintBox(QPainter &painter, const QRect &rect, const QBrush &fill, const QColor &border, int borderWidth, qreal radius)
{
    if (rect.isEmpty())
        return;
    // Corners are rounded only if both fit along each side. A radius of 14 needs at least 28 by 28
    // pixels; at a height of 27 the box is drawn with square corners, not with a smaller radius.
    const bool rounded = radius > 0 && 2 * radius <= rect.width() && 2 * radius <= rect.height();
    // An empty brush or a fully transparent colour would leave no trace, so the path is not even
    // built.
    if (fill.style() != Qt::NoBrush && !(fill.style() == Qt::SolidPattern && fill.color().alpha() == 0)) {
        if (rounded) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(outline(QRectF(rect), radius, borderWidth), fill);
            painter.restore();
        } else {
            painter.fillRect(rect, fill);
        }
    }
    if (borderWidth > 0 && border.isValid() && border.alpha() > 0)
        drawBorder(painter, rect, borderWidth, border, rounded ? int(radius) : 0);
}

void useStandardPalette(QWidget *widget)
{
    // Taken from the application once, on the first call. Later changes to the application's
    // palette do not reach widgets through here.
    static const QPalette standard = [] {
        // Every role set, so nothing is taken from the parents.
        QPalette palette = QApplication::palette();
        for (int group = 0; group < QPalette::NColorGroups; ++group) {
            for (int role = 0; role < QPalette::NColorRoles; ++role) {
                if (role == QPalette::NoRole)
                    continue;
                const auto g = QPalette::ColorGroup(group);
                const auto r = QPalette::ColorRole(role);
                palette.setBrush(g, r, palette.brush(g, r));
            }
        }
        return palette;
    }();
    widget->setPalette(standard);
}

void setButtonLook(QPushButton *button, const ButtonLook &look)
{
    keepLook(button, kLook, look);
    // Repeats the sum in sizeFromContents as a hard minimum, so a layout cannot squeeze the button
    // below it. A look without a minimum leaves whatever minimum the button already has.
    if (look.minimumHeight > 0)
        button->setMinimumHeight(look.minimumHeight + look.padding.top() + look.padding.bottom() + 2 * look.borderWidth);
    useKitStyle(button);
}

void keepTextLineHeight(QLineEdit *field)
{
    field->setProperty(kBareField, true);
    useKitStyle(field);
}

namespace {

// The look's text and selection colours into the field's palette.
void takeFieldColours(QWidget *field, const FieldLook &kept)
{
    if (!kept.text.isValid() && !kept.selection.isValid())
        return;
    QPalette palette = field->palette();
    if (kept.text.isValid()) {
        // The hint shows in the text colour at half its opacity.
        QColor hint = kept.text;
        palette.setColor(QPalette::Text, hint);
        // An opaque text colour gives (255 + 1) / 2 = 128.
        hint.setAlpha((hint.alpha() + 1) / 2);
        palette.setColor(QPalette::PlaceholderText, hint);
    }
    if (kept.selection.isValid())
        palette.setColor(QPalette::Highlight, kept.selection);
    field->setPalette(palette);
}

} // namespace

void setFieldLook(QLineEdit *field, const FieldLook &look)
{
    // keepLook runs first because it may replace the palette; the look's own colours then go on
    // top of it.
    takeFieldColours(field, keepLook(field, kFieldLook, look));
    useKitStyle(field);
}

void setFieldLook(QAbstractScrollArea *box, const FieldLook &look)
{
    const FieldLook kept = keepLook(box, kFieldLook, look);
    takeFieldColours(box, kept);
    // The box is painted behind the text; the text stands the padding
    // inside the border.
    box->viewport()->setAutoFillBackground(false);
    const int b = kept.borderWidth;
    // Besides the padding this installs the kit style, so no separate call is needed. The border
    // is added because the padding stands in for the whole frame; without it the text area would
    // cover the border.
    setFramePadding(box, kept.padding + QMargins(b, b, b, b));
    setSlimLook(box->verticalScrollBar());
    setSlimLook(box->horizontalScrollBar());
}

FieldLook textBoxLook()
{
    // The document keeps a margin of its own (4) around the text, which so
    // stands 8 inside the box's edges, as in a line field.
    FieldLook look = fieldLook();
    look.padding = {3, 3, 3, 3};
    return look;
}

void setComboLook(QComboBox *combo)
{
    combo->setProperty(kComboLook, true);
    if (!combo->testAttribute(Qt::WA_SetPalette))
        useStandardPalette(combo);
    // With this attribute Qt repaints the widget when the pointer enters or leaves, which the
    // hover border needs to appear and go in time.
    combo->setAttribute(Qt::WA_Hover);
    useKitStyle(combo);
}

void setCheckLook(QCheckBox *check)
{
    check->setProperty(kCheckLook, true);
    check->setAttribute(Qt::WA_Hover);
    useKitStyle(check);
}

int headerTitleWidth(const QHeaderView *header, int section)
{
    const int hint = header->sectionSizeHint(section);
    if (!header->isSortIndicatorShown())
        return hint;
    // As the header reckons it: a mark's room is the section's height and a
    // margin; as the style draws it: half the height and a margin each side.
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int height = header->sizeHint().height();
    const bool marked = header->sortIndicatorSection() == section;
    // The hint is taken to include the header's room for a mark, which is removed first and
    // replaced by the room the style uses. A hint of 120 with a height of 28 and a margin of 4
    // gives 120 - 32 = 88, and for the sorted section 88 + 14 + 8 = 110.
    return hint - (height + margin) + (marked ? height / 2 + 2 * margin : 0);
}

void setItemViewLook(QAbstractItemView *view)
{
    view->setProperty(kItemViewLook, true);
    QPalette palette = view->palette();
    // Opaque, laid over the base once: a row's panel and its cells both
    // paint the selection.
    const QColor base = palette.color(QPalette::Base);
    const QColor tint = Theme::brand();
    // Blends one channel as if the tint lay over the base. If the tint were 0.1, a red of 61 over
    // 255 would give 6.1 + 229.5, rounded to 236.
    const auto mix = [](int over, int under) { return qRound(over * Alpha::tint + under * (1 - Alpha::tint)); };
    const QColor selection(mix(tint.red(), base.red()), mix(tint.green(), base.green()), mix(tint.blue(), base.blue()));
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, selection);
        palette.setColor(group, QPalette::HighlightedText, Theme::primaryText());
    }
    palette.setColor(QPalette::AlternateBase, Theme::palette().color(QPalette::AlternateBase));
    view->setPalette(palette);
    // Leaves one pixel for the hairline that drawControl paints. The shape is read at this moment,
    // so set it before calling; a view without a frame gets neither the line nor the room.
    if (view->frameShape() != QFrame::NoFrame)
        view->setProperty(kFramePadding, QVariant::fromValue(QMargins(1, 1, 1, 1)));
    useKitStyle(view);
    if (auto *table = qobject_cast<QTableView *>(view)) {
        // Both headers are widgets of their own and need the flag as well as the style to be drawn
        // in the kit's way.
        for (QHeaderView *header : {table->horizontalHeader(), table->verticalHeader()}) {
            header->setProperty(kHeaderLook, true);
            useKitStyle(header);
        }
    }
    setSlimLook(view->verticalScrollBar());
    setSlimLook(view->horizontalScrollBar());
}

ListLook listLook()
{
    ListLook look;
    look.selection = Theme::withAlpha(Theme::brand(), Alpha::tint);
    look.rowRadius = 6;
    return look;
}

void setListLook(QAbstractItemView *view, const ListLook &look)
{
    ListLook kept = look;
    // A caller may leave the selection colour out and set only the radius and padding; the
    // standard tint then fills the gap.
    if (!kept.selection.isValid())
        kept.selection = listLook().selection;
    kept.selection = eightBit(kept.selection);
    view->setProperty(kListLook, QVariant::fromValue(kept));
    QPalette palette = view->palette();
    // The chosen row's text keeps the colour of the others.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Highlight, kept.selection);
        palette.setColor(group, QPalette::HighlightedText, palette.color(group, QPalette::Text));
    }
    view->setPalette(palette);
    view->setFrameShape(QFrame::NoFrame);
    // Nothing is filled behind the rows, so the surface under the list shows through, also under a
    // translucent selection.
    view->viewport()->setAutoFillBackground(false);
    useKitStyle(view);
    setSlimLook(view->verticalScrollBar());
    setSlimLook(view->horizontalScrollBar());
}

bool drawnByKit(const QWidget *widget)
{
    if (!widget)
        return false;
    if (const auto *bar = qobject_cast<const QScrollBar *>(widget))
        return hasSlimLook(bar);
    if (qobject_cast<const QComboBox *>(widget))
        return flagged(widget, kComboLook);
    if (qobject_cast<const QCheckBox *>(widget))
        return flagged(widget, kCheckLook);
    // A header is an item view by inheritance, so it has to be tested before the general item view
    // branch below, which looks for other flags.
    if (qobject_cast<const QHeaderView *>(widget))
        return flagged(widget, kHeaderLook);
    if (qobject_cast<const QPushButton *>(widget))
        return widget->property(kLook).isValid();
    if (const auto *field = qobject_cast<const QLineEdit *>(widget))
        return widget->property(kFieldLook).isValid() || flagged(widget, kBareField) || !field->hasFrame();
    if (qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget)) {
        // A box in the field look, a box the kit rounds and fills, or a bare
        // text area inside a box the kit draws.
        const auto *frame = static_cast<const QFrame *>(widget);
        return widget->property(kFieldLook).isValid() || widget->property(kFramePadding).isValid()
            || frame->frameShape() == QFrame::NoFrame;
    }
    if (qobject_cast<const QAbstractItemView *>(widget))
        return flagged(widget, kItemViewLook) || widget->property(kListLook).isValid();
    if (qobject_cast<const HoverButton *>(widget))
        return true;  // the kit's own buttons paint themselves
    // For the remaining classes there is no flag to ask, so the installed style decides.
    return widget->style() == kitStyle();
}

bool showsKeyboardFocus(const QWidget *widget)
{
    // The window's attribute alone would be true for all its widgets; together with hasFocus() it
    // picks out the one that should show the ring.
    return widget && widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void paintFocusRing(QPainter &painter, const QRectF &rect, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // A brand ring at the edge, a light line inside it so that it shows on a
    // brand fill too.
    const QRectF outer = rect.adjusted(1, 1, -1, -1);
    // The 2-pixel pen, centred 1 pixel inside, covers the outermost two pixels, and the light line
    // at 2.5 covers the third. A radius of 6 becomes 5 for the outer line and 3.5 for the inner
    // one, so the curves stay parallel. The upper limit turns large radii into half circles.
    const qreal r = std::clamp(radius - 1, 0.0, std::min(outer.width(), outer.height()) / 2);
    painter.setPen(QPen(Theme::withAlpha(Theme::brand(), 0.85), 2));
    painter.drawRoundedRect(outer, r, r);
    const QRectF inner = rect.adjusted(2.5, 2.5, -2.5, -2.5);
    const qreal ri = std::max(0.0, r - 1.5);
    painter.setPen(QPen(QColor(255, 255, 255, 220), 1));
    painter.drawRoundedRect(inner, ri, ri);
    painter.restore();
}

void paintFocusRing(QPainter &painter, const QWidget *widget, const QRectF &rect, qreal radius)
{
    // Painting through here registers the widget as one that shows its own ring, so ringOver lays
    // none over it. This happens even when no ring is due, so one ordinary paint is enough. The
    // flag check keeps later paints from setting the property again.
    if (widget && !flagged(widget, kOwnRing)) {
        const_cast<QWidget *>(widget)->setProperty(kOwnRing, true);
        watchKeyboardFocus();
    }
    if (showsKeyboardFocus(widget))
        paintFocusRing(painter, rect, radius);
}

namespace {

// Lies over the widget it marks, lets every click through, and paints the
// ring while that widget shows the keyboard focus.
class FocusMark : public QWidget {
public:
    FocusMark(QWidget *marked, qreal radius) : QWidget(marked), m_radius(radius)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(marked->rect());
        // The mark is made ahead of any focus. Hiding it explicitly keeps it from appearing
        // together with its parent; it then shows on the widget's next focus event.
        hide();
        marked->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *marked = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(marked->rect());
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            setVisible(marked->hasFocus());
            // Over whatever was placed in the widget since.
            raise();
            break;
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintFocusRing(painter, parentWidget(), QRectF(rect()), m_radius);
    }

private:
    qreal m_radius;
};

} // namespace

void markKeyboardFocus(QWidget *widget, qreal radius)
{
    // The flag keeps ringOver from adding a second ring. Each call creates another mark, so call
    // this once for a widget; the widget owns the mark.
    widget->setProperty(kOwnRing, true);
    watchKeyboardFocus();
    new FocusMark(widget, radius);
}

void setSlimLook(QScrollBar *bar)
{
    bar->setProperty(kSlimBar, true);
    useKitStyle(bar);
}

void setFramePadding(QFrame *frame, const QMargins &padding)
{
    // The kit style returns this as the frame's contents rectangle, so it replaces the room that
    // the frame's own shape and width would take.
    frame->setProperty(kFramePadding, QVariant::fromValue(padding));
    useKitStyle(frame);
}

bool hasSlimLook(const QScrollBar *bar)
{
    return bar->property(kSlimBar).toBool();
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

ButtonLook buttonLook(ButtonRole role)
{
    const QColor brand(61, 0, 139);
    switch (role) {
    case ButtonRole::prominent: {
        // The radius is half the minimum height, so at 28 pixels the corners just pass the test in
        // paintBox and the ends come out as half circles.
        ButtonLook look = filledLook(brand, Qt::white, 14, {12, 0, 12, 0});
        look.hoverFill = QColor(76, 16, 158);
        look.pressedFill = QColor(45, 0, 104);
        look.disabledFill = QColor(61, 0, 139, 81);
        look.disabledText = QColor(255, 255, 255, 229);
        look.minimumHeight = 28;
        return look;
    }
    case ButtonRole::bordered: {
        ButtonLook look = filledLook(Qt::white, QColor(29, 29, 31), 14, {12, 0, 12, 0});
        look.border = QColor(0xd8, 0xd4, 0xe2);
        look.borderWidth = 1;
        look.hoverFill = QColor(0xf5, 0xf3, 0xfa);
        look.pressedFill = QColor(0xec, 0xe8, 0xf5);
        look.disabledText = QColor(0xa1, 0xa1, 0xa6);
        look.minimumHeight = 28;
        return look;
    }
    case ButtonRole::link: {
        // The empty alignment sends the label to the base style's layout. The link sets no fill
        // for hover or press and shows the pointer by its underline.
        ButtonLook look = flatTextLook(brand, {}, {4, 2, 4, 2});
        look.hoverUnderline = true;
        look.disabledText = QColor(0xa1, 0xa1, 0xa6);
        return look;
    }
    case ButtonRole::plain: {
        ButtonLook look = flatTextLook(brand, {}, {8, 0, 8, 0});
        look.hoverFill = QColor(61, 0, 139, 20);
        look.pressedFill = QColor(61, 0, 139, 36);
        look.radius = 14;
        look.disabledText = QColor(0xa1, 0xa1, 0xa6);
        look.minimumHeight = 28;
        return look;
    }
    }
    // Reached only by a value outside the listed roles, which gets a default look.
    return {};
}

ButtonLook largeButtonLook(ButtonRole role)
{
    ButtonLook look = buttonLook(role);
    // A link keeps its small padding and has no minimum height at any size. For the others the
    // radius again is half the height, 20 of 40.
    if (role == ButtonRole::link)
        return look;
    look.radius = 20;
    look.padding = {22, 0, 22, 0};
    look.minimumHeight = 40;
    return look;
}

FieldLook largeFieldLook()
{
    FieldLook look = fieldLook();
    look.fill = Theme::surface();
    look.focusBorder = Theme::brand();
    look.radius = 10;
    look.padding = {12, 8, 12, 8};
    look.text = Theme::primaryText();
    look.selection = Theme::withAlpha(Theme::brand(), Alpha::strong);
    // styleHint hands this character to the field when it hides its text.
    look.passwordCharacter = u'\u2022';
    return look;
}

FieldLook fieldLook()
{
    // More than line fields depend on these values: combo boxes draw and measure with them, and
    // textBoxLook and largeFieldLook start from them and replace only some.
    FieldLook look;
    look.fill = QColor(0xfb, 0xfa, 0xfd);
    look.border = QColor(0xd8, 0xd4, 0xe2);
    look.focusBorder = QColor(61, 0, 139, 128);
    look.radius = 8;
    look.padding = {8, 4, 8, 4};
    return look;
}

void setButtonRole(QPushButton *button, ButtonRole role)
{
    setButtonLook(button, buttonLook(role));
}

bool hasButtonLook(const QPushButton *button)
{
    // The property stays on the button when another style is set later, so the installed style is
    // checked too.
    return button->property(kLook).isValid() && button->style() == kitStyle();
}

bool hasFieldLook(const QLineEdit *field)
{
    return field->property(kFieldLook).isValid() && field->style() == kitStyle();
}

} // namespace Ui
