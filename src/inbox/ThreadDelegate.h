#pragma once

// Paints one dialog of the inbox list: avatar, name, chip, day, snippet and
// unread badge in the full form; avatar and badge alone in the compact form.
// Pictures come from the shared avatar cache; the initials show until then.

#include <QSet>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace Inbox {

class ThreadDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ThreadDelegate(QAbstractItemView *view);

    void setCompact(bool compact) { m_compact = compact; }
    bool compact() const { return m_compact; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The day of a dialog's last message: day and short month, no time.
    static QString dayText(const QDateTime &moment);

private:
    QPixmap picture(const std::optional<QString> &url) const;

    QAbstractItemView *m_view;
    bool m_compact = false;
    mutable QSet<QString> m_requested;
};

} // namespace Inbox
