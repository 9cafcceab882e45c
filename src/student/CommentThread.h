#pragma once

// The two levels of a lesson's comment thread: top-level comments in the
// chosen order, and under each every answer in its chain (answers to answers
// included), oldest first; plus the small rules of the thread's rows.

#include "api/LessonChats.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace Student {

// Comments without a parent id (an empty id counts as a parent), by time,
// newest or oldest first; equal times keep the fetched order.
QList<Api::LessonComment> rootComments(const QList<Api::LessonComment> &comments, bool newestFirst);
// Every comment whose chain of parents leads to `rootId`, oldest first
// (stable); a chain that loops or leads nowhere is left out.
QList<Api::LessonComment> threadReplies(const QList<Api::LessonComment> &comments, const QString &rootId);
// The author of the first comment with id `parentId`; absent when none was fetched.
std::optional<QString> parentAuthor(const QList<Api::LessonComment> &comments, const std::optional<QString> &parentId);
// "owner", "admin", "teacher" or "manager" in any letter case.
bool isCurator(const QString &authorRole);
// The body of a send: {"text": trimmed} and "parentId" only when answering.
QJsonObject commentBody(const QString &trimmedText, const std::optional<QString> &parentId);
// What stays in the composer after `sent` (the field's text when the send
// started) went: text typed after it stays, an untouched field empties.
QString draftAfterSend(const QString &now, const QString &sent);
// White space and line breaks trimmed at both ends.
QString trimmedDraft(const QString &text);

} // namespace Student
