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

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <memory>

namespace Records {

// Two independent 64-bit hashes of a record's text in an answer.
struct TextDigest {
    quint64 a = 0;
    quint64 b = 0;
    bool operator==(const TextDigest &) const = default;
};
inline size_t qHash(const TextDigest &d, size_t seed = 0) noexcept
{
    return size_t(d.a) ^ seed;
}
TextDigest digestOf(const char *begin, const char *end);

// The dialogs of the last list read, each under the digest of its text in
// that answer.
struct ReadDialogs {
    QList<Models::AdminChatThread> threads;
    QHash<TextDigest, qsizetype> byText; // -> index in threads
};

class RecordPool {
public:
    void share(QList<Models::AdminPayment> &payments);
    void share(QList<Models::AdminUnpaidItem> &items);
    void share(QList<Models::AdminChatThread> &threads);

    // The dialogs of the list read last: a dialog sent again with the same
    // text is taken from there as it was read, so a reload after a live event
    // makes and frees only the dialogs that changed.
    std::shared_ptr<const ReadDialogs> lastDialogs() const;
    void keepLastDialogs(std::shared_ptr<const ReadDialogs> read);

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
    std::shared_ptr<const ReadDialogs> m_lastDialogs;
};

} // namespace Records
