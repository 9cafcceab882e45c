#pragma once

// The card of one individual-support client, painted for the section's item
// view: avatar with initials, name and chips, phone, channel and term,
// the last message, the first four tags, and a chevron. A click anywhere on
// the card opens the client (the view handles it).

#include <QStyledItemDelegate>

namespace Individual {

struct IndividualClientRow;

class IndividualClientCard : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The green of the "В работе" tile and the unread chip (sRGB 22, 163, 74).
    static QColor commsBrandGreen();
};

} // namespace Individual
