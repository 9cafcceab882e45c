#pragma once

// The messages of a dialog grouped by Moscow day, each day under its
// separator, oldest first. It stays at the bottom when the number of messages
// changes and keeps its place otherwise.

#include "records/ThreadMessage.h"

#include <QScrollArea>

class QVBoxLayout;

namespace Inbox {

class AttachmentCache;
class MessageBubble;

class MessageList : public QScrollArea {
    Q_OBJECT
public:
    explicit MessageList(AttachmentCache &cache, QWidget *parent = nullptr);

    void setMessages(const QList<Models::ThreadMessage> &messages, bool countChanged);
    QList<MessageBubble *> bubbles() const;
    QStringList separators() const;
    void scrollToBottom();

signals:
    void retryRequested(const QString &messageId);

private:
    AttachmentCache &m_cache;
    QWidget *m_content;
    QVBoxLayout *m_column;
    QList<MessageBubble *> m_bubbles;
    bool m_first = true;
};

} // namespace Inbox
