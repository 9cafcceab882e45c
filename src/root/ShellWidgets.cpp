/*
 * Provides fonts, colours and control looks for the shell's screens, along with small widgets that
 * paint themselves: a tinted background, a rounded card, line symbols, a spinner and a button with
 * a busy state. The styling functions set a pixel font and then hand a filled-in look to the Ui
 * kit. SymbolView and SymbolButton share paintSymbol(), and BusyButton shows a Spinner as its
 * child in place of the label.
 */
#include "root/ShellWidgets.h"

#include "ui/Looks.h"
#include "ui/StyledLooks.h"
#include "ui/Theme.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QGraphicsDropShadowEffect>
#include <QLinearGradient>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ShellStyle {

QColor brand() { return Ui::Theme::brand(); }
QColor textPrimary() { return QColor(0x1d, 0x1d, 0x1f); }
QColor textSecondary() { return QColor(0x6e, 0x6e, 0x73); }
QColor errorText() { return QColor(0xd7, 0x00, 0x15); }
QColor successText() { return QColor(0x24, 0x8a, 0x3d); }

// The size is given in points but applied as whole pixels, rounded to the nearest: 13.5 becomes
// 14.
QFont font(qreal points, QFont::Weight weight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPixelSize(qRound(points));
    f.setWeight(weight);
    return f;
}

QFont monoFont(qreal points, QFont::Weight weight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(qRound(points));
    f.setWeight(weight);
    return f;
}

namespace {

void setPixelFont(QWidget *widget, int px, QFont::Weight weight = QFont::Normal)
{
    QFont f = widget->font();
    f.setPixelSize(px);
    // Normal doubles as "leave the weight alone": a widget whose font is already bold stays bold.
    if (weight != QFont::Normal)
        f.setWeight(weight);
    widget->setFont(f);
}

} // namespace

void styleField(QLineEdit *field, int fontPx)
{
    setPixelFont(field, fontPx);
    Ui::FieldLook look;
    look.fill = Qt::white;
    look.border = QColor(0xd8, 0xd4, 0xe2);
    look.focusBorder = QColor(61, 0, 139);
    look.radius = 10;
    look.padding = {12, 8, 12, 8};
    look.text = textPrimary();
    // An alpha of 64 out of 255 tints the selection at about a quarter, so the dark text stays
    // readable on it.
    look.selection = QColor(61, 0, 139, 64);
    look.passwordCharacter = u'\u2022';
    Ui::setFieldLook(field, look);
}

void stylePrimaryButton(QPushButton *button, bool compact)
{
    setPixelFont(button, compact ? 13 : 15, QFont::DemiBold);
    // The kit's main action, larger on the sign-in card.
    Ui::ButtonLook look = Ui::buttonLook(Ui::ButtonRole::prominent);
    // Compact changes the font, side padding, radius and height together. The radius is half the
    // height in both sizes, 16 of 32 and 20 of 40, which gives the capsule shape; changing one
    // means changing the other.
    const int side = compact ? 10 : 22;
    look.radius = compact ? 16 : 20;
    look.padding = {side, 0, side, 0};
    look.minimumHeight = compact ? 32 : 40;
    Ui::setButtonLook(button, look);
}

void styleSecondaryButton(QPushButton *button, bool compact)
{
    setPixelFont(button, compact ? 13 : 14);
    // The kit's bordered capsule, rounder on the sign-in card.
    Ui::ButtonLook look = Ui::buttonLook(Ui::ButtonRole::bordered);
    const int side = compact ? 10 : 16;
    look.radius = 16;
    look.padding = {side, 0, side, 0};
    look.minimumHeight = 32;
    Ui::setButtonLook(button, look);
}

void styleLinkButton(QPushButton *button)
{
    setPixelFont(button, 13);
    Ui::ButtonLook look = Ui::flatTextLook(QColor(61, 0, 139), {}, {4, 2, 4, 2});
    // The link has no fill of its own, so the underline is what marks it under the pointer.
    look.hoverUnderline = true;
    Ui::setButtonLook(button, look);
}

} // namespace ShellStyle

// --- BrandBackground ---

BrandBackground::BrandBackground(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(false);
}

void BrandBackground::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xfb, 0xfa, 0xfd));
    // The brand colour fades from 5% at the top to nothing at the bottom edge. The gradient is
    // laid over an opaque base and follows the current height, so it stretches with the window.
    QLinearGradient g(0, 0, 0, height());
    QColor top = ShellStyle::brand();
    top.setAlphaF(0.05);
    QColor bottom = ShellStyle::brand();
    bottom.setAlphaF(0.0);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(rect(), g);
}

// --- CardFrame ---

CardFrame *centredBrandCard(QWidget *owner, int margin)
{
    // Gives the owner its layout, so the owner must not have one yet. The widgets made here hang
    // below it in the parent tree and are deleted with it; the returned card is still empty and
    // the caller adds its content.
    auto *background = new BrandBackground(owner);
    auto *outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);

    // A window shorter than the card scrolls it up and down rather than
    // squeezing its fields.
    auto *scroll = new QScrollArea(background);
    scroll->setFrameShape(QFrame::NoFrame);
    // A resizable page grows to the viewport, which the centring below needs, yet never gets
    // smaller than its minimum size; past that point the area scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    // The viewport is a widget of its own and would otherwise cover the gradient behind it.
    scroll->viewport()->setAutoFillBackground(false);
    Ui::slimScrollBars(scroll);
    auto *page = new QWidget(scroll);
    scroll->setWidget(page);
    page->setAutoFillBackground(false); // setWidget turns it on
    auto *fill = new QVBoxLayout(background);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(scroll);

    auto *centre = new QGridLayout(page);
    // A negative margin keeps the style's default margins; 0 is a real value and removes them.
    if (margin >= 0)
        centre->setContentsMargins(margin, margin, margin, margin);
    auto *card = new CardFrame(24, page);
    // The card sits in the middle cell of a 3 by 3 grid whose outer rows and columns share the
    // spare room equally. With 300 pixels left over in height, 150 go above and 150 below.
    centre->addWidget(card, 1, 1);
    centre->setRowStretch(0, 1);
    centre->setRowStretch(2, 1);
    centre->setColumnStretch(0, 1);
    centre->setColumnStretch(2, 1);
    return card;
}

CardFrame::CardFrame(int radius, QWidget *parent) : QWidget(parent), m_radius(radius)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The shadow falls 10 pixels down and is drawn from what the card paints, so its shape follows
    // the rounded corners.
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(48);
    shadow->setOffset(0, 10);
    shadow->setColor(QColor(0, 0, 0, 38));
    setGraphicsEffect(shadow);
}

void CardFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The border pen is 1 wide and centred on the path, so half a pixel of inset puts it on whole
    // pixels: at a width of 100 the path runs from 0.5 to 99.5 and the line stays within 0 to 100.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, m_radius, m_radius);
    p.fillPath(path, Qt::white);
    p.setPen(QPen(QColor(61, 0, 139, 20), 1));
    p.drawPath(path);
}

// --- symbols ---

void paintSymbol(QPainter &p, ShellSymbol symbol, const QRectF &box, const QColor &color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Symbols are drawn on a 40 by 40 grid, scaled to the box's shorter side and centred. A box of
    // 30 by 20 gives a side of 20: the origin moves right by 5 and each unit becomes half a pixel.
    // Pen widths scale too.
    const qreal side = qMin(box.width(), box.height());
    p.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    p.scale(side / 40.0, side / 40.0);
    switch (symbol) {
    case ShellSymbol::GraduationCap: {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        QPainterPath board;
        board.moveTo(20, 6);
        board.lineTo(38.5, 14.5);
        board.lineTo(20, 23);
        board.lineTo(1.5, 14.5);
        board.closeSubpath();
        p.drawPath(board);
        QPainterPath bowl;
        bowl.moveTo(9, 19.5);
        bowl.lineTo(9, 26.5);
        bowl.cubicTo(9, 31.5, 31, 31.5, 31, 26.5);
        bowl.lineTo(31, 19.5);
        bowl.lineTo(20, 24.8);
        bowl.closeSubpath();
        p.drawPath(bowl);
        p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(35, 15.5), QPointF(35, 27));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(33.6, 26.5, 2.8, 6), 1.2, 1.2);
        break;
    }
    case ShellSymbol::Eye:
    case ShellSymbol::EyeSlash: {
        QPainterPath almond;
        almond.moveTo(4, 20);
        almond.cubicTo(10, 9, 30, 9, 36, 20);
        almond.cubicTo(30, 31, 10, 31, 4, 20);
        p.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(almond);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(20, 20), 5, 5);
        if (symbol == ShellSymbol::EyeSlash) {
            // A wider white stroke goes under the coloured one and leaves a gap of (6.5 - 2.6) / 2
            // = 1.95 units on each side. It is painted rather than cut out, so it shows as white
            // on any other ground.
            p.setPen(QPen(Qt::white, 6.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(8, 7), QPointF(32, 33));
            p.setPen(QPen(color, 2.6, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(8, 7), QPointF(32, 33));
        }
        break;
    }
    }
    p.restore();
}

SymbolView::SymbolView(ShellSymbol symbol, int size, QColor color, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_color(std::move(color))
{
    setFixedSize(size, size);
}

void SymbolView::setSymbol(ShellSymbol symbol)
{
    m_symbol = symbol;
    update();
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintSymbol(p, m_symbol, rect(), m_color);
}

SymbolButton::SymbolButton(ShellSymbol symbol, QWidget *parent) : QToolButton(parent), m_symbol(symbol)
{
    // Auto-raise makes the tool button repaint when the pointer enters or leaves, and the hover
    // colour in paintEvent() relies on that.
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a click doesn't take the focus from the field being typed in.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(30, 30);
}

void SymbolButton::setSymbol(ShellSymbol symbol)
{
    m_symbol = symbol;
    update();
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor color = underMouse() ? ShellStyle::textPrimary() : ShellStyle::textSecondary();
    // QToolButton's own painting isn't called, so no frame or text appears. The 30 pixel button
    // less 5 on each side leaves a 20 pixel symbol.
    paintSymbol(p, m_symbol, QRectF(rect()).adjusted(5, 5, -5, -5), color);
}

// --- Spinner ---

Spinner::Spinner(int size, QColor color, QWidget *parent)
    : QWidget(parent), m_color(color.isValid() ? color : ShellStyle::textSecondary())
{
    setFixedSize(size, size);
    // Clicks pass through to the widget underneath, such as the button that carries the spinner.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Each tick turns the arc by 8 degrees, so a full turn takes 45 ticks of 16 ms, about 720
        // ms. The remainder keeps the angle below 360.
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void Spinner::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke is an eighth of the width but at least 2: a size of 18 gives 2.25, and 10 gives
    // 2. Insetting by the full stroke keeps the round caps inside the widget.
    const qreal w = qMax(2.0, width() / 8.0);
    const QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
    QColor track = m_color;
    track.setAlphaF(0.25);
    p.setPen(QPen(track, w));
    p.drawEllipse(r);
    p.setPen(QPen(m_color, w, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree and grow counter-clockwise, so the negated start makes
    // the 100 degree arc turn clockwise.
    p.drawArc(r, -m_angle * 16, 100 * 16);
}

void Spinner::showEvent(QShowEvent *)
{
    // The timer runs only while the spinner is shown, so a hidden one causes no wake-ups.
    m_timer.start();
}

void Spinner::hideEvent(QHideEvent *)
{
    m_timer.stop();
}

// --- BusyButton ---

BusyButton::BusyButton(const QString &text, int labelWidth, QWidget *parent)
    : QPushButton(text, parent), m_text(text), m_labelWidth(labelWidth),
      m_spinner(new Spinner(18, Qt::white, this))
{
    // Without an explicit hide the child would appear together with the button.
    m_spinner->hide();
    setCursor(Qt::PointingHandCursor);
    setAutoDefault(false);
    // A positive label width fixes the button at that width plus 20; zero or less leaves the width
    // to the layout.
    if (m_labelWidth > 0)
        setFixedWidth(m_labelWidth + 20);
}

void BusyButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // The label comes back from m_text, which is set only at construction, so a text given through
    // setText() in between is lost when the busy state ends.
    setText(busy ? QString() : m_text);
    if (m_labelWidth > 0)
        setFixedWidth(busy ? 64 : m_labelWidth + 20);
    m_spinner->setVisible(busy);
    // Centres the spinner even when the width didn't change and no resize event follows. The null
    // event skips the base class: at a width of 64 the 18 pixel spinner lands at x = 23.
    resizeEvent(nullptr);
}

void BusyButton::resizeEvent(QResizeEvent *event)
{
    if (event)
        QPushButton::resizeEvent(event);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}
