#pragma once

// A small national flag drawn from plain fills (no images, emoji or text) for
// a two-letter lower-case country code; any other code draws a quiet gray
// field. 1.5 times as wide as high, rounded corners of 2.5 points and a faint
// outline at every size.

#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace Ui {

class FlagView : public QWidget {
    Q_OBJECT
public:
    explicit FlagView(const QString &code = {}, qreal height = 12, QWidget *parent = nullptr);

    void setCode(const QString &code);
    QString code() const { return m_code; }
    void setFlagHeight(qreal height);
    qreal flagHeight() const { return m_height; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The flag's size for a height: 1.5 × height wide.
    static QSizeF flagSize(qreal height);
    // Draws the whole flag (clip and outline included) with its top-left corner
    // at `topLeft`; for item delegates and cards that paint themselves.
    static void paint(QPainter &painter, QPointF topLeft, const QString &code, qreal height);
    // Whether a code has a drawing of its own (compared exactly, case-sensitive).
    static bool hasDrawing(const QString &code);

    static constexpr qreal cornerRadius = 2.5;
    static constexpr qreal outlineWidth = 0.5;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_code;
    qreal m_height;
};

} // namespace Ui
