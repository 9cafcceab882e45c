#pragma once

// The chat excerpt of a card: one line with the last message, and the block
// of bubbles shown in an expanded card.

#include "records/ChatPreview.h"

#include <QWidget>

class QBoxLayout;

namespace Payments {

// Direction arrow, channel, the text on one line, "Переписка · N": a line of
// `column`, its pieces children of `parent`.
void addLastMessageLine(QBoxLayout *column, const Models::AdminChatPreviewMessage &message, int64_t total,
                        QWidget *parent);

// A header and one bubble per message (outgoing to the right).
class ChatExcerpt : public QWidget {
    Q_OBJECT
public:
    ChatExcerpt(int64_t total, const QList<Models::AdminChatPreviewMessage> &messages, QWidget *parent = nullptr);
};

} // namespace Payments
