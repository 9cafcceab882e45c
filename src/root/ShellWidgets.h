#pragma once

// The look of the shell's own screens (sign-in, reset, the first pages):
// brand colour, window background, card, fields, capsule buttons, the few
// drawn symbols and a small busy indicator.

#include <QColor>
#include <QFont>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

class QLineEdit;

namespace ShellStyle {

QColor brand();             // sRGB (61, 0, 139)
QColor textPrimary();
QColor textSecondary();
QColor errorText();
QColor successText();

// Sizes in device-independent pixels (the platform's points).
QFont font(qreal points, QFont::Weight weight = QFont::Normal);
QFont monoFont(qreal points, QFont::Weight weight = QFont::Normal);

// Rounded text field (also used for the masked fields), its text `fontPx`
// pixels high.
void styleField(QLineEdit *field, int fontPx = 14);
// Filled capsule in the brand colour; `compact` is the smaller one of the
// reset sheet.
void stylePrimaryButton(QPushButton *button, bool compact = false);
// Quiet capsule with a thin outline.
void styleSecondaryButton(QPushButton *button, bool compact = false);
// Text-only button in the brand colour.
void styleLinkButton(QPushButton *button);

} // namespace ShellStyle

// The window background: a soft brand tint fading towards the bottom.
class BrandBackground : public QWidget {
    Q_OBJECT
public:
    explicit BrandBackground(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

// A rounded, slightly translucent card with a soft shadow.
class CardFrame : public QWidget {
    Q_OBJECT
public:
    explicit CardFrame(int radius = 24, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_radius;
};

// Fills `owner` with the brand background and puts one card (radius 24) in
// its centre; `margin` around the card's cell, or the layout's own when -1.
CardFrame *centredBrandCard(QWidget *owner, int margin = -1);

// Drawn symbols.
enum class ShellSymbol { GraduationCap, Eye, EyeSlash };

class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(ShellSymbol symbol, int size, QColor color, QWidget *parent = nullptr);
    void setSymbol(ShellSymbol symbol);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ShellSymbol m_symbol;
    QColor m_color;
};

void paintSymbol(QPainter &painter, ShellSymbol symbol, const QRectF &box, const QColor &color);

// A borderless button that shows one drawn symbol.
class SymbolButton : public QToolButton {
    Q_OBJECT
public:
    SymbolButton(ShellSymbol symbol, QWidget *parent = nullptr);
    void setSymbol(ShellSymbol symbol);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ShellSymbol m_symbol;
};

// A small spinning arc.
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int size = 18, QColor color = QColor(), QWidget *parent = nullptr);
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    QTimer m_timer;
    int m_angle = 0;
    QColor m_color;
};

// A capsule push button that shows a spinner instead of its text while busy.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    BusyButton(const QString &text, int labelWidth, QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool busy() const { return m_busy; }

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    QString m_text;
    int m_labelWidth;
    bool m_busy = false;
    Spinner *m_spinner;
};
