#pragma once

// The two messages of an AI review and the reading of the service's answer.

#include "insights/AIReviewDossier.h"
#include "insights/AIReviewRecords.h"

#include <QString>

namespace Insights::AIReviewPrompt {

inline constexpr int kRenderedMessages = 350;
inline constexpr auto kInstructionsKey = "consultant_instructions";

// The fixed system message of every review.
const QString &system();
// The header with the dossier's full counts, the curator's instructions (only
// when not blank) and the rendered dossier.
QString user(const AIReviewDossier &dossier, const QString &instructions);

// The first candidate object with a non-blank summary; throws
// AIReviewError::badJSON with the unfenced text otherwise.
AIReviewResult parse(const QString &answer);

} // namespace Insights::AIReviewPrompt
