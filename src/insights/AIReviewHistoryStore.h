#pragma once

// The client's saved AI reviews, one JSON file per client in a private
// folder: newest first, at most 20.

#include "insights/AIReviewRecords.h"

#include <QList>
#include <QString>
#include <optional>

namespace Insights::AIReviewHistoryStore {

inline constexpr int kMaxEntries = 20;

// "<app data>/Lumera/AIReviews" (the home folder when there is no app data location).
QString directory();
// The client's file name: "/", ":" and "%" percent-encoded; absent for "", "." and "..".
std::optional<QString> fileName(const QString &clientId);

// The client's list; empty when the file is missing, unreadable or damaged.
QList<AIReviewHistoryEntry> load(const QString &clientId);
// Adds the entry in front, keeps 20 and writes the file (0600, folder 0700).
// A damaged file is moved aside first and kept, never overwritten. Never fails
// towards the caller; false when nothing was written.
bool save(const AIReviewHistoryEntry &entry, const QString &clientId);

} // namespace Insights::AIReviewHistoryStore
