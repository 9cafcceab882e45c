/*
 * Picks out what is new in a freshly loaded list and words it as a notification. The four passes
 * share one template and differ only in two small functions: what counts as new, and what to
 * remember. The memory and the seeded flag belong to the caller, who must hand in the same pair
 * each time, as nothing is kept here. The note functions each turn one item into text, and the two
 * counters work on the plain list without that memory.
 */
#include "shell/NewItems.h"

#include "base/Graphemes.h"

namespace NewItems {

namespace {

// Picks before it remembers: the other way round, every id would already be seen and nothing
// announced. Of seven new items the first five are returned and all seven remembered, so the last
// two don't come up in a later pass. An id that stands twice in one list can be returned twice,
// since nothing is remembered between the two checks.
template<typename T, typename IsNew, typename Remember>
QList<T> pass(const QList<T> &items, bool &seeded, bool announce, IsNew isNew, Remember remember)
{
    QList<T> fresh;
    if (seeded && announce) {
        for (const T &item : items) {
            if (fresh.size() >= kMaxPerPass)
                break;
            if (isNew(item))
                fresh.append(item);
        }
    }
    // Runs even while nothing may be announced, so what arrives meanwhile doesn't pour out once
    // announcing is on again.
    for (const T &item : items)
        remember(item);
    // An empty list seeds too: the first item to appear after it counts as new.
    seeded = true;
    return fresh;
}

bool isLead(const Models::AdminUnpaidItem &item)
{
    return item.source == QLatin1String("lead");
}

} // namespace

QList<Models::AdminPayment> paymentsPass(const QList<Models::AdminPayment> &payments, QSet<QString> &seen,
                                         bool &seeded, bool announce)
{
    return pass(
        payments, seeded, announce, [&](const Models::AdminPayment &p) { return !seen.contains(p.id); },
        [&](const Models::AdminPayment &p) { seen.insert(p.id); });
}

QList<Models::AdminUnpaidItem> leadsPass(const QList<Models::AdminUnpaidItem> &unpaid, QSet<QString> &seen,
                                         bool &seeded, bool announce)
{
    return pass(
        unpaid, seeded, announce, [&](const Models::AdminUnpaidItem &u) { return isLead(u) && !seen.contains(u.id); },
        [&](const Models::AdminUnpaidItem &u) {
            if (isLead(u))
                seen.insert(u.id);
        });
}

QList<Models::AdminChatThread> threadsPass(const QList<Models::AdminChatThread> &threads,
                                           QHash<QString, QDateTime> &stamps, bool &seeded, bool announce)
{
    return pass(
        threads, seeded, announce,
        [&](const Models::AdminChatThread &t) {
            // A dialog with nothing unread is passed over, yet its time is still stored, so only a
            // later message can bring it up. An equal time is not new.
            if (t.unread < 1)
                return false;
            const auto it = stamps.constFind(t.id);
            return it == stamps.constEnd() || t.lastAt > it.value();
        },
        [&](const Models::AdminChatThread &t) { stamps.insert(t.id, t.lastAt); });
}

QList<Api::ECComment> commentsPass(const QList<Api::ECComment> &comments, QSet<QString> &seen, bool &seeded,
                                   bool announce)
{
    // The id is remembered whether or not the comment needs attention, so one first seen as read
    // is not announced when replies come later.
    return pass(
        comments, seeded, announce,
        [&](const Api::ECComment &c) { return needsAttention(c) && !seen.contains(c.id); },
        [&](const Api::ECComment &c) { seen.insert(c.id); });
}

Note paymentNote(const Models::AdminPayment &payment)
{
    return {QStringLiteral("Новая оплата"), payment.clientName + QStringLiteral(" — ") + payment.amountFormatted(),
            std::nullopt, std::nullopt};
}

Note leadNote(const Models::AdminUnpaidItem &lead)
{
    QString body = lead.clientName;
    if (lead.product)
        body += QStringLiteral(" · ") + *lead.product;
    return {QStringLiteral("Новая зацепка"), body, std::nullopt, std::nullopt};
}

Note threadNote(const Models::AdminChatThread &thread)
{
    return {QStringLiteral("Сообщение · ") + Models::label(thread.channel),
            thread.clientName + QStringLiteral(": ") + thread.lastSnippet, std::nullopt, std::nullopt};
}

Note commentNote(const Api::ECComment &comment)
{
    const QString lesson = comment.lessonTitle.isEmpty() ? QStringLiteral("урок") : comment.lessonTitle;
    return {QStringLiteral("Комментарий · ") + lesson,
            comment.studentName + QStringLiteral(": ") + Lumera::firstGraphemes(comment.body, kCommentBodyChars),
            comment.threadId, comment.id};
}

bool needsAttention(const Api::ECComment &comment)
{
    return !comment.readByTeacher || comment.hasUnreadReplies;
}

int commentsNeedingAttention(const QList<Api::ECComment> &comments)
{
    int n = 0;
    for (const Api::ECComment &c : comments)
        n += needsAttention(c) ? 1 : 0;
    return n;
}

int unreadDialogs(const QList<Models::AdminChatThread> &threads)
{
    int n = 0;
    for (const Models::AdminChatThread &t : threads)
        n += t.unread >= 1 ? 1 : 0;
    return n;
}

} // namespace NewItems
