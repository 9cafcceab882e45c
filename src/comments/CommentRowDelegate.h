#pragma once

// Paints one comment row: the status bar, the name with the "внимание" chip
// and the date, two lines of the body, the lesson with the "вопрос" and
// "ждёт >24ч" chips.

#include "api/Learning.h"

#include <QStyledItemDelegate>
#include <functional>

namespace Comments {

class CommentRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Source = std::function<const Api::ECComment *(int row)>;
    CommentRowDelegate(Source source, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    Source m_source;
};

} // namespace Comments
