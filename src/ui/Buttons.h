#pragma once

// The app's own buttons: a borderless symbol button with a soft hover, and a
// capsule chip (period and filter chips, tabs) that can be checkable.

#include "ui/HoverButton.h"
#include "ui/PlainLabel.h"

#include <QColor>
#include <QPushButton>
#include <QString>

namespace Ui {

// A borderless button showing a symbol (and optionally a text after it).
class IconButton : public HoverButton {
    Q_OBJECT
public:
    explicit IconButton(const QString &symbol, QWidget *parent = nullptr);

    void setSymbol(const QString &symbol);
    QString symbol() const { return m_symbol; }
    // The symbol's colour; invalid means the secondary text colour.
    void setTint(const QColor &color);
    void setIconSize(int px);
    void setFont(const QFont &font);
    // A filled round-rect background while checked.
    void setHighlighted(bool highlighted);
    // Draws the label a little faded, as a destructive or quiet action.
    void setTextColor(const QColor &color);
    // Content alignment when the button is wider than its content.
    void setAlignment(Qt::Alignment alignment);
    // Rotation of the whole content about its centre, in degrees.
    void setRotation(qreal degrees);
    void setPulse(qreal opacity);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QColor m_tint;
    QColor m_textColor;
    int m_iconSize = 16;
    bool m_highlighted = false;
    Qt::Alignment m_alignment = Qt::AlignCenter;
    qreal m_rotation = 0;
    qreal m_pulse = 1.0;
    KeptLine m_textLine;
};

// A capsule chip; when checked it is filled with the brand colour.
class CapsuleChip : public HoverButton {
    Q_OBJECT
public:
    explicit CapsuleChip(const QString &text, QWidget *parent = nullptr);
    // The colour of the checked fill (brand by default).
    void setAccent(const QColor &color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_accent;
};

class Spinner;

// A push button in one of the kit's looks that, while busy, shows a small
// spinner alone in place of its text; `labelWidth` (when above 0) is the
// width its text is given while idle, and busy it narrows to the spinner.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    BusyButton(const QString &text, int labelWidth, QWidget *parent = nullptr);
    void setBusy(bool busy);
    bool busy() const { return m_busy; }
    Spinner *spinner() const { return m_spinner; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeSpinner();

    QString m_text;
    int m_labelWidth;
    bool m_busy = false;
    Spinner *m_spinner;
};

} // namespace Ui
