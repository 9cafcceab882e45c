#pragma once

// Small pieces the student screens share: the progress bar, the page with
// the brand wash behind it, a rounded box, an icon label and a plain label.

#include <QColor>
#include <QLabel>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace Ui {
class Spinner;
}

namespace Student {

// A capsule track (#E2E8F0) with a brand capsule filled to the clamped value.
class ProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBar(double value, int height = 6, QWidget *parent = nullptr);
    double value() const { return m_value; }
    // The width of the filled part for the current width.
    double filledWidth() const;
    QSize sizeHint() const override { return {120, m_height}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_value;
    int m_height;
};

// A page over a vertical wash from the brand colour at 5 % to clear.
class GradientPage : public QWidget {
    Q_OBJECT
public:
    explicit GradientPage(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A rounded box with a fill and a hairline border.
class RoundedBox : public QWidget {
    Q_OBJECT
public:
    RoundedBox(qreal radius, QColor fill, QColor border, QWidget *parent = nullptr);
    void setFill(QColor fill);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
    QColor m_fill;
    QColor m_border;
};

// A symbol of the icon registry at a size and colour.
class SymbolLabel : public QWidget {
    Q_OBJECT
public:
    SymbolLabel(const QString &symbol, int size, QColor color, QWidget *parent = nullptr);
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_size;
    QColor m_color;
};

// A plain-text label (server text never turns into markup).
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent);
// A bold title in the brand colour (the page titles).
QLabel *pageTitle(const QString &text, int pixelSize, QWidget *parent);
// A thin horizontal rule.
QWidget *divider(QWidget *parent);
// Lays `page` out as one column (no margins, no spacing) headed by `title`,
// padded 20 at the sides and 16 on top, with 10 below it and a divider.
QVBoxLayout *titledColumn(QWidget *page, QLabel *title);
// Keeps `field` one line high when empty and as tall as its lines (wrapped
// ones counted) up to `maxLines`; past that its text scrolls inside it.
void growWithText(QPlainTextEdit *field, int maxLines);
// The send button and the spinner that stands in for it during a send, in
// one place of the button's size: the field beside them keeps its width.
QWidget *sendButtonPlace(QPushButton *send, Ui::Spinner *spinner, QWidget *parent);

} // namespace Student
