#pragma once

// A one-line plain-text label that shortens its text with "…" when it gets
// narrower than the text, and shows the whole text as its tooltip then.

#include "ui/PlainLabel.h"

class QPainter;

namespace Ui {

class ElidedLabel : public PlainLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = QString(), QWidget *parent = nullptr);

    void setFullText(const QString &text);
    // The same as setFullText: a text set as on a plain label is the whole
    // text too. (One set through a QLabel pointer is taken up as the whole
    // text when the label is next laid out or painted.)
    void setText(const QString &text) { setFullText(text); }
    QString fullText() const { return m_full; }
    // At most this many lines, broken between words, the last one ending in
    // "…" when the text goes on (1, the default: one line).
    void setMaximumLines(int lines);
    int maximumLines() const { return m_lines; }
    // What it shows of its text at `width`.
    QString textFor(int width) const;
    // The least width it may be narrowed to.
    void setMinimumTextWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();
    // Takes up a text set through QLabel::setText as the whole text.
    void adoptPlainText();

    QString m_full;
    QString m_shown;
    int m_minWidth = 24;
    int m_lines = 1;
};

// An elided label in `font` and `color`: what a one-line name or title that
// may be longer than its place is shown with.
ElidedLabel *elidedLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent = nullptr);

// Draws one line of `text` in `rect` as a label would (`flags` are Qt's
// alignment flags), ending in "…" when it is wider than the rect: what an
// item delegate paints in place of a plain drawText. Returns whether it was
// cut, for a delegate that shows the whole text as the row's tooltip then.
bool drawElidedText(QPainter &painter, const QRect &rect, int flags, const QString &text,
                    Qt::TextElideMode mode = Qt::ElideRight);
// The line `drawElidedText` would draw for `text` in `width` with `font`.
QString elidedLine(const QFont &font, const QString &text, int width, Qt::TextElideMode mode = Qt::ElideRight);

} // namespace Ui
