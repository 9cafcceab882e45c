#pragma once

// One line of plain text laid out once and drawn again as often as needed,
// and the label built on it. Each draws exactly what QPainter::drawText and
// QLabel draw for the same line; shaping a text is most of what drawing it
// costs, and a card's texts rarely change between paints.

#include <QFont>
#include <QLabel>
#include <QGlyphRun>
#include <QList>

class QPainter;
class QPaintDevice;

namespace Ui {

class KeptLine {
public:
    // Whether `text` is one line that draw() lays out as drawText would: no
    // line breaks, tabs or right-to-left text.
    static bool fits(const QString &text);
    // Draws `text` in `rect` with Qt's alignment flags `align`, as
    // painter.drawText(rect, align, text) does with the painter's pen and
    // font (`font` on `device`); laid out again only when the text, the font
    // or the device's resolution changed since the last call. A text that
    // doesn't fit, one in an underlined, struck-out or overlined font, or one
    // that reaches out of the rect where drawText cuts it, is drawn by
    // drawText itself: then it returns false.
    bool draw(QPainter &painter, const QRectF &rect, int align, const QString &text, const QFont &font,
              const QPaintDevice *device);

private:
    void layOut(const QString &text, const QFont &font, const QPaintDevice *device);
    bool reachesOut(const QRectF &rect, int align) const;
    QPointF origin(const QRectF &rect, int align) const;

    // The shaped glyphs and the line's measures; the layout itself goes.
    QList<QGlyphRun> m_runs;
    qreal m_height = 0, m_width = 0, m_advance = 0;
    bool m_laidOut = false;
    QString m_text;
    QFont m_font;
    int m_dpi = 0;
};

// KeptLine::draw() from lines kept for every caller alike: for short texts
// drawn over and over by many widgets (a card's number). A text drawn once or
// twice, as most icons are, costs more to keep than to draw: a layout's first
// shaping is slower than drawText's (twice as slow for the icons of a cold
// start). Kept on the GUI thread only (elsewhere the text is drawn as
// drawText draws it), a few hundred at most.
bool drawSharedLine(QPainter &painter, const QRectF &rect, int align, const QString &text, const QFont &font,
                    const QPaintDevice *device);

// A label whose one line of plain text is laid out once, not on every paint.
// A label it can't draw that way (rich or wrapped text, several lines, a
// buddy, a style sheet, a decorated font, a disabled state) is painted by
// QLabel itself.
class PlainLabel : public QLabel {
    Q_OBJECT
public:
    explicit PlainLabel(QWidget *parent = nullptr) : QLabel(parent) {}
    explicit PlainLabel(const QString &text, QWidget *parent = nullptr) : QLabel(text, parent) {}

    // Whether the last paint drew the kept line (for tests).
    bool paintedFromKeptLine() const { return m_paintedKept; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool drawsItself() const;

    KeptLine m_line;
    bool m_paintedKept = false;
};

} // namespace Ui
