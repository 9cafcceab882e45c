#pragma once

// Texts and chat excerpts held by the session's records, shared by every
// record that carries the same: a payment that lands again in another
// period's list, a client's chat excerpt sent with each of her payments and
// unpaid items, the names and labels of the dialogs on each new load. A
// record put through the pool takes the copy already held, so the text is
// kept once whatever the number of lists.
//
// Answers are mapped on worker threads: every call may come from any thread.

#include "records/ChatThread.h"
#include "records/Payment.h"
#include "records/Unpaid.h"

#include <QList>
#include <QMultiHash>
#include <QMutex>
#include <QSet>
#include <QString>

namespace Records {

class RecordPool {
public:
    void share(QList<Models::AdminPayment> &payments);
    void share(QList<Models::AdminUnpaidItem> &items);
    void share(QList<Models::AdminChatThread> &threads);

    // Lets go of the texts and excerpts no record holds any more. Sharing
    // does it too, whenever the pool has doubled since the last time.
    void prune();
    // How many texts and excerpts are held (for tests).
    qsizetype textCount() const;
    qsizetype chatCount() const;

private:
    void text(QString &text);
    void text(std::optional<QString> &text);
    void chat(std::optional<Models::AdminChatPreview> &chat);
    void pruneLocked();
    void pruneIfGrown();

    mutable QMutex m_mutex;
    QSet<QString> m_texts;
    QMultiHash<size_t, QList<Models::AdminChatPreviewMessage>> m_chats;
    qsizetype m_heldAfterPrune = 0;
};

} // namespace Records
