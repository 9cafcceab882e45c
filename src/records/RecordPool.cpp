#include "records/RecordPool.h"

#include <QMutexLocker>

namespace Records {

void RecordPool::text(QString &text)
{
    // An empty text or a literal holds no storage of its own.
    if (text.isEmpty() || text.capacity() == 0)
        return;
    const auto held = m_texts.constFind(text);
    if (held != m_texts.constEnd())
        text = *held;
    else
        m_texts.insert(text);
}

void RecordPool::text(std::optional<QString> &text)
{
    if (text)
        this->text(*text);
}

void RecordPool::chat(std::optional<Models::AdminChatPreview> &chat)
{
    if (!chat || chat->messages.isEmpty())
        return;
    QList<Models::AdminChatPreviewMessage> &messages = chat->messages;
    const size_t hash = qHash(messages);
    const auto [first, last] = m_chats.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (it.value() == messages) {
            messages = it.value();
            return;
        }
    }
    for (Models::AdminChatPreviewMessage &m : messages) {
        text(m.id);
        text(m.channel);
        text(m.type);
        text(m.text);
        text(m.author);
        text(m.authorSub);
        text(m.status);
    }
    m_chats.insert(hash, messages);
}

void RecordPool::share(QList<Models::AdminPayment> &payments)
{
    const QMutexLocker lock(&m_mutex);
    for (Models::AdminPayment &p : payments) {
        text(p.id);
        text(p.clientId);
        text(p.clientName);
        text(p.clientPhone);
        text(p.clientEmail);
        text(p.courseTitle);
        text(p.avatarUrl);
        text(p.tgBook);
        text(p.provider);
        chat(p.chat);
    }
    pruneIfGrown();
}

void RecordPool::share(QList<Models::AdminUnpaidItem> &items)
{
    const QMutexLocker lock(&m_mutex);
    for (Models::AdminUnpaidItem &u : items) {
        text(u.clientName);
        text(u.clientId);
        text(u.phone);
        text(u.email);
        text(u.product);
        chat(u.chat);
    }
    pruneIfGrown();
}

void RecordPool::share(QList<Models::AdminChatThread> &threads)
{
    // Only what recurs among dialogs and from one load to the next: an
    // identifier or a last message is seldom met twice in one list.
    const QMutexLocker lock(&m_mutex);
    for (Models::AdminChatThread &t : threads) {
        text(t.clientName);
        text(t.messengerName);
        text(t.lastInstanceLabel);
        text(t.chip);
        text(t.chipLabel);
        if (t.tags)
            for (QString &tag : *t.tags)
                text(tag);
    }
    pruneIfGrown();
}

TextDigest digestOf(const char *begin, const char *end)
{
    const size_t n = size_t(end - begin);
    return {quint64(qHashBits(begin, n, size_t(0x9e3779b97f4a7c15ULL))),
            quint64(qHashBits(begin, n, size_t(0xc2b2ae3d27d4eb4fULL)))};
}

std::shared_ptr<const ReadDialogs> RecordPool::lastDialogs() const
{
    const QMutexLocker lock(&m_mutex);
    return m_lastDialogs;
}

void RecordPool::keepLastDialogs(std::shared_ptr<const ReadDialogs> read)
{
    // The list replaced is freed after the lock is let go.
    std::shared_ptr<const ReadDialogs> previous;
    const QMutexLocker lock(&m_mutex);
    previous = std::exchange(m_lastDialogs, std::move(read));
}

void RecordPool::prune()
{
    const QMutexLocker lock(&m_mutex);
    pruneLocked();
}

void RecordPool::pruneLocked()
{
    // Held only here: no record has a copy (a copy made meanwhile on another
    // thread would need a record holding it already).
    // The excerpts first: the texts of one let go are then held only here.
    m_chats.removeIf([](QMultiHash<size_t, QList<Models::AdminChatPreviewMessage>>::iterator entry) {
        return entry.value().isDetached();
    });
    m_texts.removeIf([](const QString &text) { return text.isDetached(); });
    m_heldAfterPrune = m_texts.size() + m_chats.size();
}

void RecordPool::pruneIfGrown()
{
    constexpr qsizetype kSlack = 1024;
    if (m_texts.size() + m_chats.size() > 2 * m_heldAfterPrune + kSlack)
        pruneLocked();
}

qsizetype RecordPool::textCount() const
{
    const QMutexLocker lock(&m_mutex);
    return m_texts.size();
}

qsizetype RecordPool::chatCount() const
{
    const QMutexLocker lock(&m_mutex);
    return m_chats.size();
}

} // namespace Records
