#pragma once

// Paints one dialog of the inbox list: avatar, name, chip, day, snippet and
// unread badge in the full form; avatar and badge alone in the compact form.
// Pictures come from the shared avatar cache; the initials show until then.
// A live event repaints the whole list while most rows stay as they were:
// each row's texts are laid out once and kept while its texts and width stay,
// and each row as drawn is kept while it would draw the same and the list is
// shown (a hidden list paints nothing: its pictures go with the hide).

#include "records/ChatThread.h"

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QStaticText>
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A row's texts as laid out for its width, with what they were made from.
    struct RowTexts {
        QString name;
        QString snippet;
        QDateTime lastAt;
        int unread = 0;
        QString chip;
        qreal width = -1;
        QStaticText nameText;
        qreal nameWidth = 0;
        QStaticText dayText;
        qreal dayWidth = 0;
        QStaticText snippetText;
    };
    // What a row's kept picture was drawn from.
    struct RowState {
        QSize size;
        qreal ratio = 1;
        QRgb background = 0;
        bool selected = false;
        bool hover = false;
        bool compact = false;
        qint64 pictureKey = 0;
        int unread = 0;
        int channel = 0;
        QDateTime lastAt;
        QString name;
        QString snippet;
        QString chip;
        bool operator==(const RowState &other) const;
    };
    struct RowPicture {
        RowState state;
        QPixmap pixmap;
    };
    void paintRow(QPainter *p, const QStyleOptionViewItem &option, const Models::AdminChatThread &t, const QString &chip,
                  const QPixmap &pic) const;
    QPixmap picture(const std::optional<QString> &url) const;
    const RowTexts &rowTexts(const Models::AdminChatThread &t, const QString &chip, qreal width) const;

    QAbstractItemView *m_view;
    bool m_compact = false;
    mutable QSet<QString> m_requested;
    mutable QHash<QString, RowTexts> m_texts;     // by dialog id, rows painted lately
    mutable QHash<QString, QPixmap> m_pictures;   // by picture address as given, pictures painted lately
    mutable QCache<QString, RowPicture> m_rows;   // by dialog id, the rows as last drawn (cost in KiB)
};

} // namespace Inbox
