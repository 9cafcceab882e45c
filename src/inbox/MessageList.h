#pragma once

// The messages of a dialog grouped by Moscow day, each day under its
// separator, oldest first. One bubble per message id: an update keeps the
// bubbles of unchanged messages (a playing voice message plays on), replaces
// only those that changed and deletes those that went. Bubbles are built
// from the newest backwards, only as far as the reader has scrolled (plus a
// screen), so a long dialog costs what is near the view. The list opens at
// its true end, follows the end while the reader is there, and keeps its
// place otherwise.

#include "records/ThreadMessage.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <optional>

class QVBoxLayout;

namespace Inbox {

class AttachmentCache;
class MessageBubble;

class MessageList : public QScrollArea {
    Q_OBJECT
public:
    explicit MessageList(AttachmentCache &cache, QWidget *parent = nullptr);

    void setMessages(const QList<Models::ThreadMessage> &messages, bool countChanged);
    // The bubbles built now, oldest first.
    QList<MessageBubble *> bubbles() const;
    QStringList separators() const;
    int messageCount() const { return int(m_items.size()) - m_separatorCount; }
    void scrollToBottom();

signals:
    void retryRequested(const QString &messageId);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Item {
        QString key; // "m:" + message id, or "d:" + day label
        int message = -1; // index into m_messages, -1 for a separator
        QString label;
    };
    QWidget *buildRow(const Item &item);
    void arrange();
    void buildMore();
    void queueBuildIfNeeded();
    void onRangeChanged(int min, int max);

    AttachmentCache &m_cache;
    QWidget *m_content;
    QVBoxLayout *m_column;
    QList<Models::ThreadMessage> m_messages;
    QList<Item> m_items;
    int m_separatorCount = 0;
    // Built rows by item key, and the first built item.
    QHash<QString, QPointer<QWidget>> m_rows;
    QHash<QString, MessageBubble *> m_bubbleOf;
    qsizetype m_firstBuilt = 0;
    // The distance from the end the list holds while its content changes:
    // 0 while the reader is at the end; absent once the reader scrolled.
    std::optional<int> m_keepFromBottom = 0;
    bool m_adjusting = false; // the list itself moves the bar
    bool m_first = true;
    bool m_buildQueued = false;
};

} // namespace Inbox
