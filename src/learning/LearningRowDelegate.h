#pragma once

// Paints the learning list's rows: a group heading, or a student's card with
// her avatar, name, started mark, LTV, course titles, e-mail and course count.
// The avatar and the name are the row's two click targets.

#include "learning/LearningListModel.h"

#include <QStyledItemDelegate>

namespace Learning {

class LearningRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    enum class Target { none, avatar, name };

    static constexpr int kHeadingHeight = 30;
    static constexpr int kRowHeight = 72; // card plus the gap under it

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // What a point of a student's row hits; `row` is the item's rectangle.
    static Target hit(const QRect &row, const LearningRow &data, const QPoint &pos);
};

} // namespace Learning
