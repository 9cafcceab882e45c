#pragma once

// The inbox screens' pure rules: chips, the list search, the compact switch,
// day groups of a dialog, the reload fingerprint, size and duration texts,
// the composer's trimming and the channels that can be answered here.

#include "records/ChatThread.h"
#include "records/ThreadMessage.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace Inbox {

// --- Dialog list -----------------------------------------------------------

// Position of a chip key in the bar; 99 for keys outside the fixed order.
int chipRank(const QString &key);
// The keys after "Все": the always-shown w1, w2, t1, t2 plus every loaded
// dialog's key, ordered by rank (stable).
QStringList chips(const QList<Models::AdminChatThread> &threads);
// The same from the distinct chip keys in their first appearance.
QStringList chipsInOrder(const QStringList &found);
// "all" counts every dialog; any other key the dialogs carrying it.
int chipCount(const QList<Models::AdminChatThread> &threads, const QString &key);

// The search form of a text: case and diacritics folded, "ё" as "е"; not trimmed.
QString normalizedQuery(const QString &query);
// The folded text a dialog is searched in: name, one space, snippet.
QString searchText(const Models::AdminChatThread &thread);
bool matchesChip(const Models::AdminChatThread &thread, const QString &chipFilter);
// The dialogs shown, in the list's order (no re-sorting).
QList<Models::AdminChatThread> filtered(const QList<Models::AdminChatThread> &threads, const QString &chipFilter,
                                        const QString &query);
// A dialog asked for by name is shown whatever the search text is: true when
// the text hides it from the list (or it is not loaded), so the text must go.
bool searchHidesThread(const QList<Models::AdminChatThread> &threads, const QString &threadId,
                       const QString &query);
// The dialog shown on the right: looked up among all loaded dialogs.
std::optional<Models::AdminChatThread> current(const QList<Models::AdminChatThread> &threads,
                                               const std::optional<QString> &selectedId);

inline constexpr int kCompactBelow = 640;
inline bool isCompact(int width) { return width < kCompactBelow; }

// --- Chat pane -------------------------------------------------------------

struct DayGroup {
    QDate day;     // the Moscow calendar day
    QString label; // "Сегодня", "Вчера" or "5 марта"
    QList<Models::ThreadMessage> messages;
};

// "Сегодня", "Вчера" (Moscow days relative to `now`), else "d MMMM" in Russian.
QString dayLabel(const QDate &mskDay, const QDateTime &now);
// Messages grouped by Moscow day, oldest day first; within a day by time,
// equal times keeping their order.
QList<DayGroup> dayGroups(const QList<Models::ThreadMessage> &messages, const QDateTime &now);

// "<id>|<attachments>|<characters>" per message; a reload is applied only when it differs.
QStringList fingerprint(const QList<Models::ThreadMessage> &messages);

// 1024 -> "1024 Б", 1025 -> "1 КБ", 1048577 -> "1.0 МБ".
QString sizeText(int64_t bytes);
// Whole seconds as "m:ss" (minutes unlimited); "голосовое" when absent, not
// above zero, not finite or too large.
QString durationText(const std::optional<double> &seconds);
// A recording's elapsed time, "m:ss".
QString elapsedText(double seconds);

enum class AttachmentKind { image, audio, video, file };
AttachmentKind attachmentKind(const Models::ThreadAttachment &attachment);

// --- Composer --------------------------------------------------------------

// The draft without spaces and line breaks at either end (what a text reply sends).
QString replyText(const QString &draft);
// The caption of a picked file: spaces and tabs trimmed, line breaks kept.
QString captionText(const QString &draft);
// wa, tg, app and max are answered here.
bool canAnswer(Models::AdminChatChannel channel);
// The note shown instead of the composer; absent for the answerable channels.
std::optional<QString> channelNote(Models::AdminChatChannel channel);
// The optimistic bubble of a text reply: "temp-" + a new upper-case UUID.
Models::ThreadMessage optimisticMessage(const QString &text, const QDateTime &now);

} // namespace Inbox
