/*
 * Builds and paints the small widgets of the feed cards: labels, capsules, tinted frames, gradient
 * discs and badges. The widgets take finished QColor values; resolve turns a ColorSpec into one
 * using the theme. CapsuleLabel and TintFrame paint through paintRoundedFrame, while GradientDisc
 * takes its circle from a shared pixmap cache when wholePixelRatio gives a ratio, and paints
 * number and symbol over it. onClick adds clicking to a widget through an event filter that the
 * widget owns.
 */
#include "payments/CardKit.h"

#include "ui/CardParts.h"
#include "ui/ElidedLabel.h"
#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace Payments {

QColor resolve(const ColorSpec &color)
{
    // There is no default case, so a compiler can warn when NamedColor grows; the return after the
    // switch covers values outside the enum.
    switch (color.named) {
    case NamedColor::none: return color.rgb;
    case NamedColor::red: return Ui::Theme::red();
    case NamedColor::secondary: return Ui::Theme::secondaryText();
    case NamedColor::quaternaryLabel: return Ui::Theme::quaternaryText();
    case NamedColor::tertiaryLabel: return Ui::Theme::tertiaryText();
    case NamedColor::brand: return Ui::Theme::brand();
    }
    return color.rgb;
}

QColor withAlpha(QColor color, double alpha)
{
    // Scales the alpha the colour already has: 0.5 with a factor of 0.4 becomes 0.2, so a
    // translucent colour doesn't turn more opaque for factors up to 1.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

namespace {
// Turns a left press and release inside the widget, or a key press on it, into one call of the
// action. Returning true stops the event before the widget and its parents see it.
class ClickFilter : public QObject {
public:
    ClickFilter(QObject *parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::MouseButtonPress) {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::LeftButton) {
                m_pressed = true;
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::LeftButton && m_pressed) {
                // Cleared before the action runs, because the action may destroy this filter along
                // with the widget; after the call no member is touched.
                m_pressed = false;
                if (widget->rect().contains(me->position().toPoint())) {
                    auto action = m_action; // the action may delete the widget
                    action();
                }
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // The second press of a double click arrives as this event, so m_pressed stays false
            // and its release doesn't run the action again.
            return true;
        } else if (event->type() == QEvent::KeyPress && widget->hasFocus()) {
            // A part reached with Tab acts on Space or Return as on a click.
            auto *key = static_cast<QKeyEvent *>(event);
            // Enter on the keypad carries KeypadModifier, so that one modifier is let through;
            // Ctrl+Return and the like are left to the widget.
            if ((key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && !(key->modifiers() & ~Qt::KeypadModifier)) {
                auto action = m_action;
                action();
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> m_action;
    bool m_pressed = false;
};
} // namespace

void onClick(QWidget *widget, std::function<void()> action)
{
    // The widget is the filter's parent, so both go together. No focus policy is set here: the
    // keys work only on a widget that can take focus.
    widget->installEventFilter(new ClickFilter(widget, std::move(action)));
    widget->setCursor(Qt::PointingHandCursor);
}

QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent, bool elide)
{
    // Elided: one line, cut at the end to the width the layout gives, and
    // whole again when the layout gives more.
    QLabel *label = elide ? new Ui::ElidedLabel(text, parent) : new Ui::PlainLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    // A scroll area's viewport hands its children the Text role; the colour is WindowText.
    label->setForegroundRole(QPalette::WindowText);
    if (elide)
        static_cast<Ui::ElidedLabel *>(label)->setMinimumTextWidth(20);
    else
        label->setText(text);
    return label;
}

void paintRoundedFrame(QPainter &p, const QRect &rect, qreal radius, const QColor &fill, const QColor &stroke)
{
    p.setRenderHint(QPainter::Antialiasing);
    // A 20 by 10 rect gives a path of 19 by 9, so the 0.5 px pen centred on it stays inside the
    // rect.
    const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(fill.isValid() ? QBrush(fill) : Qt::NoBrush);
    p.setPen(stroke.isValid() ? QPen(stroke, 0.5) : Qt::NoPen);
    p.drawRoundedRect(r, radius, radius);
}

QLabel *symbolLabel(const QString &symbol, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The pixmap is made for the parent's pixel ratio at this moment; without a parent the ratio
    // is 1.0.
    const qreal dpr = parent ? parent->devicePixelRatioF() : 1.0;
    label->setPixmap(Ui::Icons::pixmap(symbol, color, size, dpr));
    label->setFixedSize(size, size);
    return label;
}

GradientDisc::GradientDisc(QColor from, QColor to, int size, QWidget *parent)
    : QWidget(parent), m_from(from), m_to(to), m_size(size)
{
    setFixedSize(size, size);
}

void GradientDisc::setSymbol(const QString &symbol, QColor color, int size)
{
    m_symbol = symbol;
    m_symbolColor = color;
    m_symbolSize = size;
    update();
}

void GradientDisc::setPlain(QColor fill, QColor border)
{
    // Two equal stops make the gradient code paint a flat colour.
    m_from = m_to = fill;
    m_border = border;
    update();
}

namespace {

void drawDisc(QPainter &p, const QRect &rect, const QColor &from, const QColor &to, const QColor &border)
{
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    p.setBrush(g);
    p.setPen(border.isValid() ? QPen(border, 1) : Qt::NoPen);
    // The border's 1 px pen is centred on the ellipse, so the ellipse shrinks by another half
    // pixel: at size 28 the path is 26 wide and the pen reaches 27, the same as a disc without a
    // border.
    p.drawEllipse(border.isValid() ? r.adjusted(0.5, 0.5, -0.5, -0.5) : r);
}

// The discs of a feed are a handful of sizes and colours: each is drawn once.
// (A gradient shape is handed to the raster engine's worker threads and
// waited for; a feed repaint has one disc per card.)
const QPixmap &discPicture(QSize size, int dpr, const QColor &from, const QColor &to, const QColor &border)
{
    struct Picture {
        QSize size;
        int dpr;
        QRgb from, to, border;
        QPixmap pixmap;
    };
    // The cache starts over at 64 pictures, which bounds its memory. The returned reference points
    // into this vector, so it holds only until the next call, which may clear or reallocate it.
    static std::vector<Picture> pictures;
    const QRgb borderRgb = border.isValid() ? border.rgba() : 0u;
    for (const Picture &p : pictures)
        if (p.size == size && p.dpr == dpr && p.from == from.rgba() && p.to == to.rgba() && p.border == borderRgb)
            return p.pixmap;
    if (pictures.size() >= 64)
        pictures.clear();
    pictures.push_back({size, dpr, from.rgba(), to.rgba(), borderRgb, Ui::paintedPicture(size, dpr, [&](QPainter &p) {
                            drawDisc(p, QRect(QPoint(0, 0), size), from, to, border);
                        })});
    return pictures.back().pixmap;
}

} // namespace

void GradientDisc::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (const auto ratio = Ui::wholePixelRatio(*this)) {
        p.drawPixmap(0, 0, discPicture(size(), *ratio, m_from, m_to, m_border));
        // drawDisc sets this hint itself; the cached path has to set it here so that number and
        // symbol are painted alike in both cases.
        p.setRenderHint(QPainter::Antialiasing);
    } else {
        drawDisc(p, rect(), m_from, m_to, m_border);
    }
    if (m_number) {
        QFont f = Ui::Theme::monospacedDigits(Ui::Theme::font(Ui::TextStyle::caption, QFont::Bold));
        p.setFont(f);
        p.setPen(Qt::white);
        Ui::drawSharedLine(p, QRectF(rect()), Qt::AlignCenter, QString::number(*m_number), f, this);
    }
    if (!m_symbol.isEmpty()) {
        const qreal s = m_symbolSize;
        Ui::Icons::paint(p, QRectF(width() / 2.0 - s / 2, height() / 2.0 - s / 2, s, s), m_symbol, m_symbolColor);
    }
}

CapsuleLabel::CapsuleLabel(const QString &text, const QFont &font, QColor textColor, QColor fill, QColor stroke,
                           QWidget *parent)
    : Ui::PlainLabel(parent), m_fill(fill), m_stroke(stroke)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, textColor);
    setPalette(pal);
    setForegroundRole(QPalette::WindowText);
    setContentsMargins(5, 1, 5, 1);
    setAlignment(Qt::AlignCenter);
    // Fixed keeps the capsule at its size hint, so a layout doesn't stretch it beyond the text and
    // margins.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CapsuleLabel::paintEvent(QPaintEvent *event)
{
    {
        // This painter has to end before the base class opens its own on the same widget, hence
        // the inner block.
        QPainter p(this);
        // Height 15 gives radius 7, half of the 14 px path, so the ends are full half circles.
        paintRoundedFrame(p, rect(), (height() - 1) / 2.0, m_fill, m_stroke);
    }
    Ui::PlainLabel::paintEvent(event);
}

TintFrame::TintFrame(QColor fill, qreal radius, QColor stroke, QWidget *parent)
    : QFrame(parent), m_fill(fill), m_stroke(stroke), m_radius(radius)
{
}

void TintFrame::setColors(QColor fill, QColor stroke)
{
    m_fill = fill;
    m_stroke = stroke;
    update();
}

void TintFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintRoundedFrame(p, rect(), m_radius, m_fill, m_stroke);
}

QWidget *newBadge(QWidget *parent)
{
    QFont f = Ui::Theme::systemFont(9, QFont::Black);
    auto *badge = new CapsuleLabel(QStringLiteral("NEW"), f, Qt::white, QColor(184, 11, 168), {}, parent);
    badge->setToolTip(QStringLiteral("Оплата за последние 4 часа"));
    return badge;
}

QWidget *returningBadge(QWidget *parent)
{
    return new CapsuleLabel(QStringLiteral("LOYAL"), Ui::Theme::systemFont(9, QFont::Bold), Qt::white,
                            QColor(61, 37, 137), {}, parent);
}

QWidget *enteredKeyBadge(QWidget *parent)
{
    auto *key = symbolLabel(QStringLiteral("key.fill"), QColor(124, 58, 237), kKeyBadgeSize, parent);
    key->setToolTip(QStringLiteral("Зашёл в кабинет под выданным логином"));
    return key;
}

} // namespace Payments
