#pragma once

// The new-item passes behind the desktop notifications: each compares a
// freshly loaded list with the ids (or last-message times) already seen. The
// first pass of a kind only remembers; later passes pick at most five new
// items to announce. Everything a pass sees is remembered, announced or not.
// Also the unread counts behind the launcher badge.

#include "api/Learning.h"
#include "records/ChatThread.h"
#include "records/Payment.h"
#include "records/Unpaid.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace NewItems {

inline constexpr int kMaxPerPass = 5;
inline constexpr int kCommentBodyChars = 120;

// One desktop notification; a lesson comment's carries its dialog and comment
// ids (and offers the inline reply).
struct Note {
    QString title;
    QString body;
    std::optional<QString> threadId;
    std::optional<QString> commentId;
    friend bool operator==(const Note &, const Note &) = default;
};

// Each pass: when `seeded` and `announce`, the first five new elements in
// list order are returned; then every id is remembered and `seeded` set.

// New payments: ids never seen.
QList<Models::AdminPayment> paymentsPass(const QList<Models::AdminPayment> &payments, QSet<QString> &seen,
                                         bool &seeded, bool announce);
// New leads: items of the source "lead" (exactly) never seen; other sources
// are neither announced nor remembered.
QList<Models::AdminUnpaidItem> leadsPass(const QList<Models::AdminUnpaidItem> &unpaid, QSet<QString> &seen,
                                         bool &seeded, bool announce);
// Fresh dialogs: with unread messages and a last message later than the one
// seen (or never seen). Every dialog's last-message time is remembered.
QList<Models::AdminChatThread> threadsPass(const QList<Models::AdminChatThread> &threads,
                                           QHash<QString, QDateTime> &stamps, bool &seeded, bool announce);
// Fresh comments: needing attention and never seen.
QList<Api::ECComment> commentsPass(const QList<Api::ECComment> &comments, QSet<QString> &seen, bool &seeded,
                                   bool announce);

// "Новая оплата": "<client> — <amount>".
Note paymentNote(const Models::AdminPayment &payment);
// "Новая зацепка": the client, then " · <product>" when there is one.
Note leadNote(const Models::AdminUnpaidItem &lead);
// "Сообщение · <channel label>": "<client>: <last snippet>".
Note threadNote(const Models::AdminChatThread &thread);
// "Комментарий · <lesson>" ("урок" when the title is empty): "<student>: "
// and the first 120 characters (as the user sees them) of the body.
Note commentNote(const Api::ECComment &comment);

// A comment needs attention while unread by the teacher or with unread replies.
bool needsAttention(const Api::ECComment &comment);
int commentsNeedingAttention(const QList<Api::ECComment> &comments);
// Dialogs (not messages) with at least one unread message.
int unreadDialogs(const QList<Models::AdminChatThread> &threads);

} // namespace NewItems
