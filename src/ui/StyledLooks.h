#pragma once

// Push buttons, fields, text boxes, combo and check boxes, table headers and
// scroll bars drawn by one shared style instead of a style sheet on each or
// the platform's own look. A button: a fill per state (rounded or square, a
// brush so gradients work), an optional solid border, the text colour per
// state, the padding around the label, its alignment and a least height. A
// field: a fill, a border that changes colour with the focus, rounding and
// padding. A scroll bar: the slim look. Sizes and painting are those a sheet
// with the same values gave, so the widget looks and lays out as before.

#include <QBrush>
#include <QColor>
#include <QMargins>
#include <QMetaType>

class QAbstractItemView;
class QAbstractScrollArea;
class QCheckBox;
class QComboBox;
class QFrame;
class QHeaderView;
class QLineEdit;
class QPainter;
class QPushButton;
class QRect;
class QRectF;
class QScrollBar;
class QWidget;

namespace Ui {

// Paints in `rect` what a style sheet's background, solid border and radius
// paint: the fill within the rounded outline, then the border over it.
void paintBox(QPainter &painter, const QRect &rect, const QBrush &fill, const QColor &border, int borderWidth, qreal radius);

// The widget and everything inside it take Qt's standard palette instead of
// the one an ancestor carries; fonts pass on from the parents as usual.
void useStandardPalette(QWidget *widget);

struct ButtonLook {
    QBrush fill;            // no brush: nothing is filled
    QBrush hoverFill;       // each state falls back to `fill`
    QBrush pressedFill;
    QBrush disabledFill;
    QColor text;            // invalid: the palette's button text
    QColor disabledText;    // invalid: `text`
    QColor border;          // with `borderWidth` > 0
    QColor disabledBorder;  // invalid: `border`
    int borderWidth = 0;
    int radius = 0;
    QMargins padding;
    // Zero centres icon and text as a plain button does; AlignLeft or
    // AlignRight puts them at that side.
    Qt::Alignment alignment;
    int minimumHeight = 0;  // counted inside the border
    bool underline = false;
    bool hoverUnderline = false;
};

// Draws `button` with `look` from now on (and sizes it so). Like a button
// under a style sheet, it takes Qt's standard palette rather than its
// parent's, unless a palette of its own was set.
void setButtonLook(QPushButton *button, const ButtonLook &look);

// A flat text button: no fill, no border, text in `color`.
ButtonLook flatTextLook(const QColor &color, Qt::Alignment alignment = {}, const QMargins &padding = {});

// A line edit without a frame is as tall as its text line: the style adds
// no room for the frame it does not draw, as under a sheet without a border.
void keepTextLineHeight(QLineEdit *field);

// A filled button: `fill` behind `text`, rounded by `radius`, no border.
ButtonLook filledLook(const QBrush &fill, const QColor &text, int radius, const QMargins &padding = {});

// The kit's one look per kind of push button, so that no button in the
// window is drawn by the platform's own style: `prominent` is the brand-filled
// main action, `bordered` a white capsule with a hairline border (close,
// cancel, secondary actions), `plain` a borderless text action.
// `link` is a text-only action in the brand colour, underlined under the
// pointer.
enum class ButtonRole { prominent, bordered, plain, link };
ButtonLook buttonLook(ButtonRole role);
// The large control size of a role (the sign-in card's main action): taller,
// rounder, roomier at the sides.
ButtonLook largeButtonLook(ButtonRole role);
void setButtonRole(QPushButton *button, ButtonRole role);

struct FieldLook {
    QColor fill;
    QColor border;
    QColor focusBorder;     // invalid: `border`
    int borderWidth = 1;
    int radius = 0;
    QMargins padding;
    QColor text;            // invalid: the palette's
    QColor selection;       // invalid: the palette's highlight
    char16_t passwordCharacter = 0;  // 0: the style's
};

// The kit's one look for a text or search field: a light fill, a quiet
// border that takes the brand colour with the focus, rounded corners.
FieldLook fieldLook();
// The field on a card of its own (the sign-in and reset screens): white,
// rounder and roomier, its border the brand colour with the focus, a round
// password bullet.
FieldLook largeFieldLook();

// Draws `field` with `look` from now on (and sizes it so), in Qt's standard
// palette unless a palette of its own was set.
void setFieldLook(QLineEdit *field, const FieldLook &look);

// Draws a multi-line text box with `look` from now on: the box behind the
// text, the border taking `focusBorder` while the box has the focus, the text
// `padding` inside the border; its scroll bars slim.
void setFieldLook(QAbstractScrollArea *box, const FieldLook &look);

// The field look for a multi-line box: fieldLook() with room for the
// document's own margin around the text.
FieldLook textBoxLook();

// The kit's combo box: the field look with a chevron at its end.
void setComboLook(QComboBox *combo);

// The kit's check box: a rounded box, filled with the brand colour and
// ticked in white when checked.
void setCheckLook(QCheckBox *check);

// A table or list in the kit's look: header sections quiet (the secondary
// text on the base fill over a hairline, no bevel), the selection in the
// brand colour at a low alpha under the text's own colour, the focus mark
// only after Tab, slim scroll bars.
void setItemViewLook(QAbstractItemView *view);

// The least width a header section shows its title in, with room for the
// sort mark only when the section carries it (the header's own size hint
// keeps that room beside every title while marks are shown).
int headerTitleWidth(const QHeaderView *header, int section);

// A list of rows in the kit's look (a sidebar, a list of chats): nothing
// painted behind the rows, each row `rowPadding` around its content, the
// chosen row a rounded fill of `selection` under the text's own colour, the
// focus mark only after Tab, slim scroll bars.
struct ListLook {
    QColor selection;       // invalid: the brand colour at the tint alpha
    int rowRadius = 6;
    QMargins rowPadding;
};
ListLook listLook();
void setListLook(QAbstractItemView *view, const ListLook &look);

// Whether the kit draws `widget` (a scroll bar, combo or check box, header,
// table or list, push button, line edit or text box, or one of the kit's own
// buttons) rather than the platform's own style.
bool drawnByKit(const QWidget *widget);

// The widget holds the focus and it came with the keyboard (Tab), not a click.
// A click anywhere in the window ends the keyboard focus there until the next
// Tab; a control that takes the focus by Tab and marks it in no way of its
// own (no kit look, no paintFocusRing, no markKeyboardFocus) gets the kit's
// ring laid over it.
bool showsKeyboardFocus(const QWidget *widget);
// The kit's focus mark: a brand ring along the inside of `rect`, with a light
// line within it so that it shows on a brand fill too.
void paintFocusRing(QPainter &painter, const QRectF &rect, qreal radius);
// The same, only while `widget` shows the keyboard focus.
void paintFocusRing(QPainter &painter, const QWidget *widget, const QRectF &rect, qreal radius);

// A widget that paints itself without the kit's help (a row of labels, a
// frame) shows the focus ring over its whole rectangle, rounded by `radius`,
// while it holds the keyboard focus.
void markKeyboardFocus(QWidget *widget, qreal radius);

// Draws `bar` slim and quiet from now on: a narrow bar, a rounded handle
// over nothing, no arrow buttons (and sizes it so).
void setSlimLook(QScrollBar *bar);
bool hasSlimLook(const QScrollBar *bar);

// The frame's contents (a scroll area's viewport and bars) stand `padding`
// inside its edges in place of the frame's own width, as under a sheet's
// padding on a frame without a border.
void setFramePadding(QFrame *frame, const QMargins &padding);

// The kit draws the button or the field with one of its looks.
bool hasButtonLook(const QPushButton *button);
bool hasFieldLook(const QLineEdit *field);

} // namespace Ui

Q_DECLARE_METATYPE(Ui::ButtonLook)
Q_DECLARE_METATYPE(Ui::FieldLook)
Q_DECLARE_METATYPE(Ui::ListLook)
