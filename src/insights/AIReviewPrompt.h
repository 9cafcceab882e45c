#pragma once

// The two messages of an AI review and the reading of the service's answer.

#include "insights/AIReviewDossier.h"
#include "insights/AIReviewRecords.h"

#include <QCoroTask>
#include <QString>

namespace Insights::AIReviewPrompt {

inline constexpr int kRenderedMessages = 350;
inline constexpr auto kInstructionsKey = "consultant_instructions";
// An answer longer than this (in UTF-16 code units) is not read: the token
// limit of the request keeps real answers far below it.
inline constexpr qsizetype kMaxAnswerLength = 2 * 1024 * 1024;

// The fixed system message of every review.
const QString &system();
// The header with the dossier's full counts, the curator's instructions (only
// when not blank) and the rendered dossier.
QString user(const AIReviewDossier &dossier, const QString &instructions);

// The first candidate object with a non-blank summary; throws
// AIReviewError::badJSON with the unfenced text otherwise (also for an answer
// over kMaxAnswerLength). Linear in the answer's length: only a candidate
// that is a whole JSON object is handed to the JSON reader.
AIReviewResult parse(const QString &answer);
// parse() on a worker thread; resumes on the caller's thread with its result
// or its error.
QCoro::Task<AIReviewResult> parseOffThread(QString answer);

// The positions of the "{" whose text through `last` (both included) is one
// JSON object as far as its structure goes, in order. `last` must be a "}".
QList<qsizetype> wholeObjectsEndingAt(const QString &text, qsizetype last);

} // namespace Insights::AIReviewPrompt
