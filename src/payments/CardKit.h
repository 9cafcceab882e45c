#pragma once

// Small drawing pieces of the feed cards: colours of the card tables, a
// symbol, a gradient disc with a number or symbol, a capsule text, a tinted
// rounded background, a text label in one line, and a click on any widget.

#include "payments/CardLogic.h"
#include "ui/PlainLabel.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;

namespace Payments {

QColor resolve(const ColorSpec &color);
QColor withAlpha(QColor color, double alpha);

// Calls `action` on a left click released inside `widget`; the click is not
// passed on to the parents. The cursor becomes a pointing hand.
void onClick(QWidget *widget, std::function<void()> action);

// A plain text label (server text is never rich text).
QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr,
                  bool elide = false);

// A rounded rectangle half a pixel inside `rect`, anti-aliased: filled with
// `fill` and outlined with a 0.5 px `stroke` line (an invalid colour leaves
// that part out). The feed's frames, capsules and cards are drawn with it.
void paintRoundedFrame(QPainter &p, const QRect &rect, qreal radius, const QColor &fill, const QColor &stroke);

// A symbol of the icon registry at a pixel size.
QLabel *symbolLabel(const QString &symbol, const QColor &color, int size, QWidget *parent = nullptr);

// The object name of a card's numbered disc.
inline const QString kCardNumberName = QStringLiteral("cardNumber");

// A circle filled with a two-stop gradient (top-left to bottom-right), with
// an optional number or white symbol at its centre.
class GradientDisc : public QWidget {
    Q_OBJECT
public:
    GradientDisc(QColor from, QColor to, int size, QWidget *parent = nullptr);
    void setNumber(std::optional<int> number) { m_number = number; update(); }
    std::optional<int> number() const { return m_number; }
    void setSymbol(const QString &symbol, QColor color, int size);
    // Filled with one colour and a border instead of a gradient.
    void setPlain(QColor fill, QColor border);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_from, m_to, m_border;
    int m_size;
    std::optional<int> m_number;
    QString m_symbol;
    QColor m_symbolColor;
    int m_symbolSize = 10;
};

// A text on a capsule: filled and/or outlined.
class CapsuleLabel : public Ui::PlainLabel {
    Q_OBJECT
public:
    CapsuleLabel(const QString &text, const QFont &font, QColor textColor, QColor fill, QColor stroke = {},
                 QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill, m_stroke;
};

// A widget whose background is a rounded rectangle in a tint (and optional outline).
class TintFrame : public QFrame {
    Q_OBJECT
public:
    TintFrame(QColor fill, qreal radius, QColor stroke = {}, QWidget *parent = nullptr);
    void setColors(QColor fill, QColor stroke);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill, m_stroke;
    qreal m_radius;
};

// The NEW capsule and the LOYAL capsule.
QWidget *newBadge(QWidget *parent = nullptr);
QWidget *returningBadge(QWidget *parent = nullptr);
QWidget *enteredKeyBadge(QWidget *parent = nullptr);
// The size of that badge (a row without it keeps its place).
inline constexpr int kKeyBadgeSize = 11;

} // namespace Payments
