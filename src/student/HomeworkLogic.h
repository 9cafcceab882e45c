#pragma once

// The homework rules of the student mode: task cards, the answer sheet's
// status decision and history, the answer form's derived values, the
// required check, the answers object, the upload files and the prefill.

#include "api/AssignmentsApi.h"
#include "records/Assignment.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace Student::Homework {

// What a task card shows under its title.
struct CardStatus {
    QString label;
    std::optional<QColor> color;   // absent: the secondary colour
};
// Before the detail arrives and for a detail without a current report:
// "Не отправлено"; a detail that could not be loaded: "Статус не загрузился".
CardStatus cardStatus(bool loaded, const std::optional<Models::AssignmentDetail> &detail);
inline const QString kStatusUnknown = QStringLiteral("Статус не загрузился");

// The tasks of a lesson's links, in order; links without a task give nothing.
QList<Models::AssignmentTask> cardTasks(const QList<Models::AssignmentTaskLink> &links);

// The status of the current report; absent without detail, report or status.
std::optional<QString> currentStatus(const std::optional<Models::AssignmentDetail> &detail);
// The form shows for no status, "in_progress" and "failed".
bool isFormCase(const std::optional<QString> &status);
// The second line of the sent notice.
QString noticeLine(const std::optional<QString> &status);
// Earlier reports without those whose status is exactly "in_progress".
QList<Models::AssignmentResponse> history(const std::optional<Models::AssignmentDetail> &detail);
// A report file that shows as a photo.
bool isPhoto(const Models::AssignmentAttachment &attachment);
QList<Models::AssignmentAttachment> photos(const std::optional<QList<Models::AssignmentAttachment>> &attachments);

// The two shown pieces of a number question's template ("Ответ: [ ]" when
// absent), split at "[ ]"; `after` is empty without a second piece.
struct TemplateParts {
    QString before;
    QString after;
};
TemplateParts templateParts(const std::optional<QString> &answerTemplate);
// maxFiles, or 5 when absent.
int64_t fileLimit(const Models::AssignmentMaskQuestion &question);
bool canAddFiles(const Models::AssignmentMaskQuestion &question, qsizetype picked);
// The current report's files of a file question: names beginning "<id>_" or
// "question_<id>_", in the report's order.
QList<Models::AssignmentAttachment> uploadedFiles(const Models::AssignmentMaskQuestion &question,
                                                  const std::optional<Models::AssignmentDetail> &detail);
// The question text as the card header shows it: "<n>. <text trimmed>".
QString questionHeader(const Models::AssignmentMaskQuestion &question, int number);
// Trimmed of spaces and tabs only (line breaks stay).
QString trimSpaces(const QString &text);

// The answers a form holds.
struct FormState {
    QHash<QString, QString> textValues;
    QHash<QString, QSet<QString>> checkboxValues;
    QHash<QString, QStringList> pickedFiles;   // local file paths, in the order picked
};

// "Заполните: <text>" for the first unanswered required question, else absent.
std::optional<QString> missingRequired(const QList<Models::AssignmentMaskQuestion> &questions, const FormState &state,
                                       const std::optional<Models::AssignmentDetail> &detail);
// One member per question: {"value": [ids]} for checkboxes, {"value": ""} for
// files, {"value": text as typed} for any other kind.
QVariantMap answers(const QList<Models::AssignmentMaskQuestion> &questions, const FormState &state);
// Puts the report's answers back into the form, by JSON type; removes nothing.
void prefill(const QList<Models::AssignmentMaskQuestion> &questions, FormState &state,
             const std::optional<Models::AssignmentResponse> &report);

// "<questionId>_<UUID>.jpg".
QString uploadName(const QString &questionId);
// A picked image re-encoded as JPEG (quality 80), EXIF orientation applied;
// absent when the file cannot be read as an image.
std::optional<QByteArray> jpegOf(const QString &path);
struct Upload {
    QList<AssignmentsApi::UploadFile> files;
    QStringList unreadable;   // file names that could not be read, in order
};
// The upload files of all picked photos, questions in form order.
Upload uploadFiles(const QList<Models::AssignmentMaskQuestion> &questions, const FormState &state);
// The refusal for unreadable photos, naming them.
QString unreadableText(const QStringList &names);

} // namespace Student::Homework
