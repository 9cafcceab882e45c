#pragma once

// The curators' review rules: which reports the list shows, which files are
// photos and where each photo is shown in a report.

#include "records/Assignment.h"

#include <QList>
#include <QString>

namespace Homework {

// "submitted" only when onlyPending; then the trimmed, lower-cased query
// against the student's name, the task title and the subtitle.
QList<Models::AssignmentReviewItem> filtered(const QList<Models::AssignmentReviewItem> &items, bool onlyPending,
                                             const QString &query);

// An image/ content type (case-sensitive) or a picture extension on the file
// name (else the url), compared in lower case.
bool isPhoto(const Models::AssignmentAttachment &attachment);
QList<Models::AssignmentAttachment> photos(const Models::AssignmentReviewItem &item);

// A photo belongs to a question when its file name begins with "<id>_" or
// "question_<id>_".
bool belongsTo(const Models::AssignmentAttachment &photo, const QString &questionId);
QList<Models::AssignmentAttachment> photosOf(const QList<Models::AssignmentAttachment> &photos,
                                             const QString &questionId);

// The photos shown in the general block: every photo that no file question
// shows (a photo named after a text question, or any photo of a report
// without questions, is shown here rather than nowhere).
QList<Models::AssignmentAttachment> otherPhotos(const QList<Models::AssignmentAttachment> &photos,
                                                const QList<Models::AssignmentMaskQuestion> &questions);

// "1. Текст вопроса" with the question text trimmed.
QString questionTitle(int position, const Models::AssignmentMaskQuestion &question);

// The student's name or "Без имени".
QString studentName(const Models::AssignmentReviewItem &item);

// The error text of a failed load or grading: our errors by their message,
// anything else by the fallback.
QString failureText(const std::exception &error, const QString &fallback);

} // namespace Homework
