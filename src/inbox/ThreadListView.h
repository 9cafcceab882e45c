#pragma once

// The inbox's dialog list. A QListView lays every row out again after any
// change of the rows, moves included: at 100,000 dialogs that walk is most
// of a live event's GUI time. With rows of one size, a move changes no
// geometry: when only moves happened since the last layout and nothing the
// layout reads has changed (row count, row size, viewport, spacing), the
// rows keep their places and only the viewport is repainted.

#include <QListView>
#include <QSize>

namespace Inbox {

class ThreadListView : public QListView {
    Q_OBJECT
public:
    explicit ThreadListView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    void doItemsLayout() override;

    // Lays the rows out in full now (after the rows' size changed).
    void relayoutFully();

    // How many layouts walked every row, and how many were kept (for tests).
    int fullLayouts() const { return m_fullLayouts; }
    int keptLayouts() const { return m_keptLayouts; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    // With an opaque viewport (Qt::WA_OpaquePaintEvent) the rows paint their
    // own background: only the part below the last row is filled here, not
    // the whole viewport first and the rows over it.
    void paintEvent(QPaintEvent *event) override;

private:
    struct Geometry {
        int rows = -1;
        QSize viewport;
        QSize item;
        int spacing = 0;
        bool operator==(const Geometry &) const = default;
    };
    Geometry geometryNow() const;

    Geometry m_laidOut;
    bool m_moved = false;     // rows moved since the last layout
    bool m_needsFull = true;  // anything else changed since
    int m_fullLayouts = 0;
    int m_keptLayouts = 0;
};

} // namespace Inbox
