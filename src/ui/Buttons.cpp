/*
 * Paints the symbol buttons and chips by hand and swaps a push button's text for a spinner while
 * it is busy. The setters store a value and ask for a repaint, and also for a new layout where the
 * size hint depends on it. The paint methods work out their geometry afresh from the current
 * state, so numbers shared with sizeHint() must be changed in both places.
 */
#include "ui/Buttons.h"

#include "ui/IconRegistry.h"
#include "ui/Spinner.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace Ui {

IconButton::IconButton(const QString &symbol, QWidget *parent) : HoverButton(parent), m_symbol(symbol)
{
    // A click leaves the keyboard focus where it was, for example in a text field.
    setFocusPolicy(Qt::NoFocus);
    QAbstractButton::setFont(Theme::font(TextStyle::callout));
}

void IconButton::setSymbol(const QString &symbol)
{
    // Views set their buttons' looks again on every change of their data:
    // the same look repaints nothing.
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void IconButton::setTint(const QColor &color)
{
    if (color == m_tint)
        return;
    m_tint = color;
    update();
}

void IconButton::setIconSize(int px)
{
    m_iconSize = px;
    updateGeometry();
    update();
}

// Hides the base class's setFont(), which is not virtual: a call through a base pointer does not
// come here.
void IconButton::setFont(const QFont &font)
{
    QAbstractButton::setFont(font);
    updateGeometry();
}

void IconButton::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    update();
}

void IconButton::setTextColor(const QColor &color)
{
    m_textColor = color;
    update();
}

void IconButton::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void IconButton::setRotation(qreal degrees)
{
    // qFuzzyCompare() is relative to the smaller value and so of no use near 0; adding 1 to both
    // sides lets tiny differences around 0 count as equal.
    if (qFuzzyCompare(m_rotation + 1, degrees + 1))
        return;
    m_rotation = degrees;
    update();
}

void IconButton::setPulse(qreal opacity)
{
    m_pulse = opacity;
    update();
}

QSize IconButton::sizeHint() const
{
    // 7 pixels at each side, and a gap of 6 before a text. A 16 pixel icon alone is 30 wide; with
    // a text of 40.3 it is 30 + 6 + 41 = 77.
    const int pad = 7;
    int w = m_iconSize + 2 * pad;
    if (!text().isEmpty())
        w += 6 + qCeil(QFontMetricsF(font()).horizontalAdvance(text()));
    const int h = std::max(m_iconSize, QFontMetrics(font()).height()) + 2 * 6;
    return {w, h};
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    // A highlighted button keeps its background even when disabled, while hover and press show
    // only on an enabled one. The pressed colour goes before both others.
    if (m_highlighted || (isEnabled() && (isHovered() || isDown()))) {
        QColor bg = m_highlighted ? Theme::withAlpha(Theme::brand(), Alpha::tint) : Theme::tertiaryFill();
        if (isDown())
            bg = Theme::secondaryFill();
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(r, 8, 8);
    }
    // Turned only after the background is painted, so the round-rect stays still while symbol and
    // text rotate about its centre.
    if (!qFuzzyIsNull(m_rotation)) {
        p.translate(r.center());
        p.rotate(m_rotation);
        p.translate(-r.center());
    }
    QColor tint = m_tint.isValid() ? m_tint : Theme::secondaryText();
    if (!isEnabled())
        tint = Theme::withAlpha(tint, tint.alphaF() * 0.4);
    const QFontMetricsF fm(font());
    const qreal textW = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    const qreal contentW = m_iconSize + (textW > 0 ? 6 + textW : 0);
    qreal x = r.center().x() - contentW / 2;
    // Only left alignment moves the content; other values leave it centred. The 7 is the side
    // padding of sizeHint().
    if (m_alignment & Qt::AlignLeft)
        x = r.left() + 7;
    const QRectF iconRect(x, r.center().y() - m_iconSize / 2.0, m_iconSize, m_iconSize);
    // The pulse fades the symbol alone, so the opacity is put back before the text.
    p.setOpacity(m_pulse);
    Icons::paint(p, iconRect, m_symbol, tint);
    p.setOpacity(1.0);
    if (textW > 0) {
        QColor tc = m_textColor.isValid() ? m_textColor : tint;
        if (!isEnabled())
            tc = Theme::withAlpha(tc, tc.alphaF() * 0.4);
        p.setPen(tc);
        p.setFont(font());
        m_textLine.draw(p, QRectF(iconRect.right() + 6, r.top(), textW + 2, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                        text(), font(), this);
    }
}

CapsuleChip::CapsuleChip(const QString &text, QWidget *parent) : HoverButton(parent), m_accent(Theme::brand())
{
    setText(text);
    setCheckable(true);
    setFont(Theme::font(TextStyle::callout, QFont::DemiBold));
    // Layouts keep the chip at exactly its size hint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapsuleChip::setAccent(const QColor &color)
{
    m_accent = color;
    update();
}

QSize CapsuleChip::sizeHint() const
{
    // Adds 14 at each side and 6 above and below: a text 40.2 wide makes a chip of 41 + 28 = 69.
    const QFontMetricsF fm(font());
    return QSize(qCeil(fm.horizontalAdvance(text())) + 28, qCeil(fm.height()) + 12);
}

void CapsuleChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The accent fill takes the place of the hover colour, so hovering changes only an unchecked
    // chip. A corner radius of half the height makes the ends round.
    if (isChecked()) {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, m_accent.lighter(135));
        g.setColorAt(1, m_accent);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setPen(Qt::white);
    } else {
        Theme::paintCapsule(p, r, isHovered() ? Theme::tertiaryFill() : Theme::quaternaryFill());
        p.setPen(Theme::primaryText());
    }
    p.setFont(font());
    p.drawText(r, Qt::AlignCenter, text());
}

// The text is also kept in m_text, because the button's own is emptied while busy.
BusyButton::BusyButton(const QString &text, int labelWidth, QWidget *parent)
    : QPushButton(text, parent), m_text(text), m_labelWidth(labelWidth), m_spinner(new Spinner(16, this))
{
    m_spinner->setColor(Qt::white);
    m_spinner->resize(m_spinner->sizeHint());
    m_spinner->hide();
    setCursor(Qt::PointingHandCursor);
    // Return in a dialog does not pick this button merely because it has the focus.
    setAutoDefault(false);
    if (m_labelWidth > 0)
        setFixedWidth(m_labelWidth + 20);
}

void BusyButton::setBusy(bool busy)
{
    // A repeated call with the same state must not restart anything, so calls need not be
    // balanced.
    if (busy == m_busy)
        return;
    m_busy = busy;
    // The text given to the constructor comes back here; one put in with setText() meanwhile is
    // lost.
    setText(busy ? QString() : m_text);
    // With a label width of 120 the button is 140 wide idle and 64 busy. Without one, the width is
    // left to the layout.
    if (m_labelWidth > 0)
        setFixedWidth(busy ? 64 : m_labelWidth + 20);
    m_spinner->setRunning(busy);
    m_spinner->setVisible(busy);
    // Needed here too, since a button whose size stays the same gets no resize event.
    placeSpinner();
}

void BusyButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    placeSpinner();
}

void BusyButton::placeSpinner()
{
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

} // namespace Ui
