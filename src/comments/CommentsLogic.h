#pragma once

// The comments inbox's rules over the session's comment list: the three
// status filters with their counted titles, the day chips, the triage order,
// walking the list with j/k, "e" (mark done and advance) and the looks of a
// reply bubble. Pure functions; the view holds the state.

#include "api/Learning.h"

#include <QList>
#include <QString>
#include <optional>

namespace Comments {

enum class Filter { unread, unanswered, all };

inline constexpr Filter kFilters[] = {Filter::unread, Filter::unanswered, Filter::all};

QString rawValue(Filter filter);                        // "Непрочит.", "Без ответа", "Все"
std::optional<Filter> filterFromRawValue(const QString &text);

// Not read by the teacher, or with unread replies.
bool needsAttention(const Api::ECComment &comment);
bool admits(Filter filter, const Api::ECComment &comment);

// The filter's title with the number of comments it admits over all days
// ("Непрочит. 3"), the bare title when none.
QString labelWithCount(Filter filter, const QList<Api::ECComment> &items);

// Distinct day numbers, ascending.
QList<int64_t> days(const QList<Api::ECComment> &items);

// absent: every day; 0: comments without a day number; n: day n.
bool admitsDay(const std::optional<int64_t> &dayFilter, const Api::ECComment &comment);

// The listed comments: filter, day, then stably sorted (triage score
// descending then newest first when smart order is on, else newest first).
QList<Api::ECComment> filtered(const QList<Api::ECComment> &items, Filter filter,
                               const std::optional<int64_t> &dayFilter, bool triageEnabled);

// The shown comment: in the list first, else anywhere in the session's list.
std::optional<Api::ECComment> selected(const QList<Api::ECComment> &list, const QList<Api::ECComment> &items,
                                       const std::optional<QString> &selectedId);

// The day filter once the chip row is rebuilt: a chosen day stays only while
// its chip row is shown, so the list cannot be left empty with no chip to
// undo the choice.
std::optional<int64_t> dayFilterAfterChange(const std::optional<int64_t> &dayFilter,
                                            const QList<Api::ECComment> &items);

// j/k: the id to select after a step (clamped); nothing for an empty list.
std::optional<QString> moveSelection(const QList<Api::ECComment> &list, const std::optional<QString> &selectedId,
                                     int step);

// "e": the id to select after the current comment is marked done, from the
// list as it was before the mark; absent means the selection stays.
std::optional<QString> nextAfterDone(const QList<Api::ECComment> &list, const QString &currentId);

// Bubble looks.
bool isStaffRole(const QString &role);                 // owner, admin, teacher, manager (any case)
int bubbleIndent(int64_t depth);                       // min(depth, 3) × 18

// "Курс · Урок", the empty ones left out.
QString threadSubtitle(const Api::ECComment &comment);

// The text a reply sends: the draft trimmed of white space and line breaks.
QString replyText(const QString &draft);
// The send button is enabled while the draft, trimmed of spaces (not line
// breaks), is not empty and nothing is being sent.
bool canSend(const QString &draft, bool sending);

} // namespace Comments

namespace Comments {
// The draft after a successful send that started with `sentDraft`: what was
// typed meanwhile stays, the sent text goes.
QString draftAfterSent(const QString &sentDraft, const QString &current);
} // namespace Comments
