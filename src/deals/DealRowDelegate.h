#pragma once

// One row of the deals list: client and number, product; status badge and
// amount, the paid part of a part payment and the creation time.

#include <QStyledItemDelegate>

namespace Deals {

class DealRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace Deals
