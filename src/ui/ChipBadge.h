#pragma once

// The small coloured label of an inbox chip key ("w1", "t2", "live"): the
// key in the chip's colour on a capsule of the same colour at 15 percent.

#include <QString>
#include <QWidget>

class QPainter;

namespace Ui {

class ChipBadge : public QWidget {
    Q_OBJECT
public:
    explicit ChipBadge(const QString &key, QWidget *parent = nullptr);

    void setKey(const QString &key);
    QString key() const { return m_key; }
    QColor color() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The chip's colour: the palette's colour of the key (its fallback for unknown keys).
    static QColor colorFor(const QString &key);
    static QSize sizeFor(const QString &key);
    // Draws the chip with its top-left corner at `topLeft`.
    static void paint(QPainter &p, QPointF topLeft, const QString &key);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_key;
};

} // namespace Ui
