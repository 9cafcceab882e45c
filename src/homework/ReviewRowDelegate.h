#pragma once

// Paints one report row: the student's name and the status label, the task
// title, the lesson · course and the sending time.

#include "records/Assignment.h"

#include <QStyledItemDelegate>
#include <functional>

namespace Homework {

class ReviewRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Source = std::function<const Models::AssignmentReviewItem *(int row)>;
    explicit ReviewRowDelegate(Source source, QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    Source m_source;
};

} // namespace Homework
