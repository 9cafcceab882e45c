#pragma once

// One message: its files, its text and its time (with the delivery state on
// the school's own messages), on the side of whoever wrote it. A reply that
// failed offers to send it again.

#include "records/ThreadMessage.h"

#include <QWidget>

namespace Inbox {

class AttachmentCache;

class MessageBubble : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 380;

    MessageBubble(const Models::ThreadMessage &message, AttachmentCache &cache, QWidget *parent = nullptr);

    const Models::ThreadMessage &message() const { return m_message; }
    // The symbol of a delivery state ("clock", "checkmark", "exclamationmark.circle").
    static QString statusSymbol(Models::ThreadMessage::Status status);
    // The meta row's time: hour and minute in the user's locale and zone.
    static QString timeText(const QDateTime &moment);
    QColor fill() const;
    // As wide as its longest text line (up to kMaxWidth), never narrower than its rows need.
    QSize sizeHint() const override;

signals:
    void retryRequested(const QString &messageId);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Models::ThreadMessage m_message;
    int m_textWidth = 0; // the text's widest line, unwrapped
};

} // namespace Inbox
