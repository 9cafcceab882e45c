#pragma once

// A column of rows, one widget per item, that builds widgets only for the
// rows near the part the user sees. It sits in the page of a scroll area like
// any other widget (the section keeps its one scrolling column) and takes the
// height of all its rows; the rows outside the scroll area's viewport (plus a
// margin) have no widget, and a row's widget goes when it scrolls away.
//
// Heights: a built row is measured; a row not built yet takes the height of
// its shape (rows of one shape have one height at a given width, measured on
// one sample row of that shape), so the column's height is right before the
// rows are seen and scrolling to the end lands on the last row.
//
// The row holding the keyboard focus keeps its widget while scrolled away,
// and the built rows take the focus in the order of the rows (Tab goes down
// the list; the scroll area follows the focus, which builds the next rows).

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractScrollArea;
class QScrollBar;

namespace Ui {

class LazyRows : public QWidget {
    Q_OBJECT
public:
    using Factory = std::function<QWidget *(int index, QWidget *parent)>;
    // Rows of one shape have the same height at the column's width (for
    // instance: with or without a third line, the lines a text wraps to).
    // Without it every row is of one shape.
    using ShapeOf = std::function<int(int index, int width)>;

    explicit LazyRows(Factory factory, QWidget *parent = nullptr);

    void setShapeOf(ShapeOf shapeOf);
    void setSpacing(int spacing);
    // How far beyond the visible part rows are built, in pixels.
    void setOverscan(int pixels);

    // The items changed: every row is built again from the factory when seen.
    void setCount(int count);
    int count() const { return m_count; }

    int builtCount() const { return int(m_built.size()); }
    // The widget of row `index` when it is built, else null.
    QWidget *widgetAt(int index) const { return m_built.value(index); }
    // The top of row `index` in this widget (-1 outside the rows).
    int rowTop(int index) const;
    int rowHeight(int index) const;
    // Scrolls the enclosing scroll area so that row `index` is seen, and builds it.
    void ensureVisible(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void findScrollArea();
    void relayout();
    void queueRelayout();
    void dropAll();
    void measureShapes();
    void orderFocus();
    int shapeOf(int index) const { return m_shapes[size_t(index)]; }
    int heightOf(int index) const;
    int measure(QWidget *widget) const;
    void computeOffsets();
    // The part of this widget inside the viewport, in its coordinates.
    std::pair<int, int> visibleSpan() const;

    Factory m_factory;
    ShapeOf m_shapeOf;
    int m_spacing = 8;
    int m_overscan = 300;
    int m_count = 0;
    int m_measuredWidth = -1;
    bool m_shapesMeasured = false;
    std::vector<int> m_shapes;        // per row: its shape
    QHash<int, int> m_shapeHeights;   // shape -> height at m_measuredWidth
    std::vector<int> m_heights;       // per row: measured, -1 not yet
    std::vector<int> m_offsets;       // per row: its top
    int m_total = 0;
    QHash<int, QWidget *> m_built;    // row -> its widget
    // The scroll area's viewport and vertical bar, held as plain widgets: a
    // scroll area being destroyed still sends its viewport's events here
    // after it has stopped being a QAbstractScrollArea.
    QPointer<QWidget> m_viewport;
    QPointer<QWidget> m_bar;
    QScrollBar *bar() const;
    bool m_inLayout = false;
    bool m_queued = false;
};

} // namespace Ui
