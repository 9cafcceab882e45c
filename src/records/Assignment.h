#pragma once

// Homework: a lesson's tasks, a task with the student's own reports, a task's
// answer form and the curators' review queue, as the service sends them.
// Decoding is strict: a required member that is missing, null or of another
// type, or an optional member of another type, fails the whole answer at any
// depth (Records::RecordJsonError naming the key). Times stay ISO 8601 text.

#include "records/Hashing.h"
#include "records/JsonForm.h"

#include <QColor>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <optional>

namespace Models {

// A homework task; identified by `id`.
struct AssignmentTask {
    QString id;
    QString title;
    std::optional<QString> description;
    std::optional<QString> type;
    std::optional<bool> isMandatory;

    static AssignmentTask fromJson(const QJsonObject &json, Records::DateForm = Records::DateForm::Iso8601);
    friend bool operator==(const AssignmentTask &, const AssignmentTask &) = default;
};

// One entry of a lesson's task list; identified by `id`.
struct AssignmentTaskLink {
    QString id;
    std::optional<AssignmentTask> task;

    static AssignmentTaskLink fromJson(const QJsonObject &json, Records::DateForm = Records::DateForm::Iso8601);
    friend bool operator==(const AssignmentTaskLink &, const AssignmentTaskLink &) = default;
};

struct AssignmentTaskLinksResponse {
    QList<AssignmentTaskLink> items;

    static AssignmentTaskLinksResponse fromJson(const QJsonObject &json);
};

// One file of a report.
struct AssignmentAttachment {
    std::optional<QString> url;      // absolute "http..." address or a path on the service
    std::optional<QString> filename;
    std::optional<QString> mimetype;

    // url when present (also empty), else filename, else a fresh random UUID
    // at every call (such a file has no stable identity).
    QString identity() const;
    // Absent for an absent, empty or unparsable url; "http..." (lower case)
    // is taken as it is, anything else is a path under the service's base URL.
    std::optional<QUrl> absoluteURL() const;

    static AssignmentAttachment fromJson(const QJsonObject &json, Records::DateForm = Records::DateForm::Iso8601);
    friend bool operator==(const AssignmentAttachment &, const AssignmentAttachment &) = default;
};

// One report a student sent for a task; identified by `id`.
struct AssignmentResponse {
    QString id;
    std::optional<QString> responseText; // the answers JSON text
    std::optional<QList<AssignmentAttachment>> attachments;
    std::optional<QString> submittedAt;
    std::optional<int64_t> score;
    std::optional<QString> feedback;
    std::optional<QString> status;

    static AssignmentResponse fromJson(const QJsonObject &json, Records::DateForm = Records::DateForm::Iso8601);
    friend bool operator==(const AssignmentResponse &, const AssignmentResponse &) = default;
};

// One task with the signed-in student's own reports.
struct AssignmentDetail {
    QString id;
    QString title;
    std::optional<QString> description;
    std::optional<bool> isMandatory;
    std::optional<AssignmentResponse> userResponse;
    std::optional<QList<AssignmentResponse>> submissionHistory;

    static AssignmentDetail fromJson(const QJsonObject &json);
};

// One choice of a "checkbox" question; identified by `id`.
struct AssignmentMaskOption {
    QString id;
    QString text;

    static AssignmentMaskOption fromJson(const QJsonObject &json, Records::DateForm = Records::DateForm::Iso8601);
    friend bool operator==(const AssignmentMaskOption &, const AssignmentMaskOption &) = default;
};

// One question of an answer form; identified by `id`. type: "file",
// "checkbox", "number", anything else is a free-text answer.
struct AssignmentMaskQuestion {
    QString id;
    QString type;
    std::optional<int64_t> order;
    std::optional<bool> required;
    QString questionText;
    std::optional<QString> answerTemplate;
    std::optional<int64_t> maxFiles;
    std::optional<QList<AssignmentMaskOption>> options;

    static AssignmentMaskQuestion fromJson(const QJsonObject &json, Records::DateForm = Records::DateForm::Iso8601);
    friend bool operator==(const AssignmentMaskQuestion &, const AssignmentMaskQuestion &) = default;
};

// A task's answer form.
struct AssignmentMaskConfig {
    std::optional<QList<AssignmentMaskQuestion>> questions;

    // The questions in display order: `order` ascending (absent counts as 0),
    // stable, so equal orders keep the service's order.
    QList<AssignmentMaskQuestion> orderedQuestions() const;

    static AssignmentMaskConfig fromJson(const QJsonObject &json, Records::DateForm = Records::DateForm::Iso8601);
    friend bool operator==(const AssignmentMaskConfig &, const AssignmentMaskConfig &) = default;
};

// One report in the curators' review queue; identified by `id`.
struct AssignmentReviewItem {
    struct Student {
        QString id;
        std::optional<QString> firstName;
        std::optional<QString> lastName;
        std::optional<QString> email;

        // First and last name (non-empty ones) joined by a space; else the
        // e-mail (also when empty); else "Без имени".
        QString displayName() const;

        static Student fromJson(const QJsonObject &json, Records::DateForm = Records::DateForm::Iso8601);
        friend bool operator==(const Student &, const Student &) = default;
    };
    struct Ref {
        QString id;
        QString title;

        static Ref fromJson(const QJsonObject &json, Records::DateForm = Records::DateForm::Iso8601);
        friend bool operator==(const Ref &, const Ref &) = default;
    };

    QString id;
    QString assignmentId;
    QString assignmentTitle;
    std::optional<QString> assignmentType;
    std::optional<Student> student;
    std::optional<QString> status;
    std::optional<QString> textAnswer; // the answers JSON text
    std::optional<QList<AssignmentAttachment>> attachments;
    std::optional<QString> submittedAt;
    std::optional<int64_t> score;
    std::optional<QString> feedback;
    std::optional<Ref> course;
    std::optional<Ref> lesson;
    std::optional<AssignmentMaskConfig> maskConfig;

    // Lesson title, then course title, the absent ones dropped, joined by " · ".
    QString subtitle() const;

    static AssignmentReviewItem fromJson(const QJsonObject &json, Records::DateForm = Records::DateForm::Iso8601);
    friend bool operator==(const AssignmentReviewItem &, const AssignmentReviewItem &) = default;
};

struct AssignmentReviewResponse {
    QList<AssignmentReviewItem> items;

    static AssignmentReviewResponse fromJson(const QJsonObject &json);
};

size_t qHash(const AssignmentTask &v, size_t seed = 0);
size_t qHash(const AssignmentTaskLink &v, size_t seed = 0);
size_t qHash(const AssignmentAttachment &v, size_t seed = 0);
size_t qHash(const AssignmentResponse &v, size_t seed = 0);
size_t qHash(const AssignmentMaskOption &v, size_t seed = 0);
size_t qHash(const AssignmentMaskQuestion &v, size_t seed = 0);
size_t qHash(const AssignmentMaskConfig &v, size_t seed = 0);
size_t qHash(const AssignmentReviewItem::Student &v, size_t seed = 0);
size_t qHash(const AssignmentReviewItem::Ref &v, size_t seed = 0);
size_t qHash(const AssignmentReviewItem &v, size_t seed = 0);

// Report status labels and colours; statuses compare exactly.
namespace AssignmentStatusText {
// absent "Не отправлено", "submitted" "На проверке", "passed" "Принято",
// "failed" "Нужно доделать", "graded" "Оценено", "in_progress" "Черновик",
// anything else (the empty text included) "Отправлено".
QString label(const std::optional<QString> &status);
// The status colour; absent means the secondary (dimmed) foreground colour,
// which the view takes from its palette.
std::optional<QColor> color(const std::optional<QString> &status);
} // namespace AssignmentStatusText

// Reader of a report's answers JSON: an object keyed by question id whose
// members are {"value": ...} (a bare value is accepted too).
namespace MaskAnswers {
// The answers text as an object; absent, invalid JSON or a non-object top
// level give an empty object.
QJsonObject parse(const std::optional<QString> &text);
// The member's "value" when it is an object holding one (may be null), else
// the member itself; absent without a member.
std::optional<QJsonValue> value(const QJsonObject &answers, const QString &questionId);
// Printable answer: checkbox ids as option texts (trimmed of spaces and tabs)
// joined by ", "; numbers as plain decimals (true/false as 1/0); strings as
// they are; anything else "".
QString text(const QJsonObject &answers, const AssignmentMaskQuestion &question);
} // namespace MaskAnswers

} // namespace Models
