#pragma once

// A segmented control: a row of exclusive segments on a quiet track, the
// current one raised on a white plate. Keyboard: Tab reaches it, Left/Right
// (and Home/End) move the current segment.

#include <QStringList>
#include <QWidget>

namespace Ui {

class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(QWidget *parent = nullptr);
    explicit SegmentedControl(const QStringList &segments, QWidget *parent = nullptr);

    // Replaces the segments; the current index stays when it is still in
    // range, else it becomes 0 (-1 with no segments).
    void setSegments(const QStringList &segments);
    QStringList segments() const { return m_segments; }
    int count() const { return int(m_segments.size()); }

    int currentIndex() const { return m_current; }
    // Out-of-range indexes are ignored.
    void setCurrentIndex(int index);

    // The segment under a point of the widget, or -1.
    int segmentAt(const QPoint &pos) const;
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;
    // Short of room, each segment narrows to its own text with a small margin.
    QSize minimumSizeHint() const override;

signals:
    // Whenever the current segment changes, by the user or by the program.
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int segmentWidth() const;

    QStringList m_segments;
    int m_current = -1;
    int m_hovered = -1;
};

} // namespace Ui
