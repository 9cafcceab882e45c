#pragma once

// The small pieces the money cards share: the card surface, the upper-case
// heading, symbol labels and a one-line label that shrinks before it elides.

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <functional>
#include <optional>

class QPainter;

namespace Ui {

// The widget's device pixel ratio when it is whole; nothing when it is not
// (pictures drawn once are kept for whole ratios only).
std::optional<int> wholePixelRatio(const QWidget &widget);

// A transparent picture of `size` at the pixel ratio `dpr`, painted once by
// `draw` in the picture's own coordinates.
QPixmap paintedPicture(QSize size, int dpr, const std::function<void(QPainter &)> &draw);

// A rounded rectangle filled with `fill`, optionally outlined.
class CardSurface : public QFrame {
    Q_OBJECT
public:
    CardSurface(qreal radius, QColor fill, QColor stroke = {}, qreal strokeWidth = 1, QWidget *parent = nullptr);

    // A card takes no more height than it needs, and with wrapped text that
    // is what its lines need at its present width.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_hintedHeight = -1;
    qreal m_radius;
    QColor m_fill;
    QColor m_stroke;
    qreal m_strokeWidth;
};

// A widget drawn as a rounded rectangle in one colour (no outline).
class RoundedFill : public QWidget {
    Q_OBJECT
public:
    RoundedFill(qreal radius, QColor fill, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    QColor m_fill;
};

// Fills `rect` as a rounded rectangle, antialiased, without an outline.
void fillRounded(QPainter &p, const QRectF &rect, qreal radius, const QColor &fill);

// The system font of 10 points, medium, secondary, letter spacing 0.8.
QLabel *headingLabel(const QString &text, QWidget *parent = nullptr);
// A plain-text label in a font and colour.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);
void setLabelColor(QLabel *label, const QColor &color);
// A symbol of the icon registry drawn at a pixel size.
QLabel *symbolLabel(const QString &symbol, int size, const QColor &color, QWidget *parent = nullptr);
void setSymbol(QLabel *label, const QString &symbol, int size, const QColor &color);
QFont withDigits(QFont font);
// The system font of 28 points, bold: section titles and large card values.
QFont roundedTitleFont();

// One line: when the text does not fit, the font shrinks down to
// `minimumScale` of its size, then the text is elided.
class ShrinkLabel : public QWidget {
    Q_OBJECT
public:
    ShrinkLabel(const QFont &font, qreal minimumScale, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return m_text; }
    void setColor(const QColor &color);
    // The font actually drawn at the current width.
    QFont fittedFont() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_color;
    qreal m_minimumScale;
};

} // namespace Ui
