#pragma once

// A scrolling list of feed rows that builds widgets only for the rows near
// the visible part (thousands of rows, a few dozen widgets). Row heights are
// measured once built and estimated before; a reload or an expansion keeps
// the first visible row where it was. Rows are known by key: a row whose
// content is unchanged keeps its widget across setRows().

#include "payments/FeedRows.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>
#include <deque>
#include <functional>
#include <vector>

namespace Payments {

class LazyFeed : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Factory = std::function<QWidget *(const FeedRow &row, QWidget *parent)>;
    // Brings a built widget of row `was` up to row `now` (same key) in place;
    // false when it can't, and the widget is built again.
    using Rebind = std::function<bool(QWidget *widget, const FeedRow &was, const FeedRow &now)>;

    explicit LazyFeed(Factory factory, QWidget *parent = nullptr);
    void setRebind(Rebind rebind) { m_rebind = std::move(rebind); }

    // A widget above the rows that scrolls with them (may be null); a change of
    // its height (a block expanding) moves the rows.
    void setHeader(QWidget *header);
    // Shown instead of the rows while set (a loading indicator), under the header.
    void setPlaceholder(QWidget *placeholder);
    void setRows(QList<FeedRow> rows);
    // Builds the visible rows again (what they read besides their row changed).
    void rebuildVisible();

    const QList<FeedRow> &rows() const { return m_rows; }
    int builtCount() const { return int(m_built.size()); }
    QWidget *widgetFor(const QString &key) const { return m_built.value(key); }
    // The top of a row in content coordinates (-1 when unknown).
    int rowTop(const QString &key) const;
    void scrollToKey(const QString &key);

    static constexpr int kSide = 16, kTopBottom = 12, kSpacing = 8, kOverscan = 600;
    // Widgets of rows gone from view kept hidden for their row's return.
    static constexpr qsizetype kSpares = 48;
    int spareCount() const { return int(m_spares.size()); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();
    void computeOffsets();
    int heightOf(int index) const;
    int indexOf(const QString &key) const;
    int measure(QWidget *widget) const;
    int rowWidth() const;
    int headerHeight() const;
    // A kept widget of this row, back among the built ones; or null.
    QWidget *takeSpare(const QString &key);
    void dropSpares();

    Factory m_factory;
    Rebind m_rebind;
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_placeholder;
    QList<FeedRow> m_rows;
    QHash<QString, int> m_heights;   // measured, by key (for the current width)
    std::vector<int> m_rowHeights;   // the same per row of m_rows; -1 not measured
    int m_measuredWidth = -1;
    std::vector<int> m_offsets;
    QList<FeedRow> m_laidOut;        // the rows m_offsets were laid out for (shared, not copied)
    int m_total = 0;
    QHash<QString, QWidget *> m_built;
    QHash<QString, FeedRow> m_builtRow;
    struct Spare {
        QWidget *widget = nullptr;
        FeedRow row;
    };
    QHash<QString, Spare> m_spares;
    std::deque<QString> m_spareOrder; // oldest first
    bool m_inLayout = false;
    bool m_relayoutQueued = false;
};

} // namespace Payments
