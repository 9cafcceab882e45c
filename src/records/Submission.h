#pragma once

// A student's submission of an assignment, with its attached files.

#include "records/Hashing.h"
#include "records/JsonForm.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Models {

// One attached file; no identity.
struct AdminSubmissionAttachment {
    QString url;
    std::optional<QString> filename;
    std::optional<QString> mimetype;

    // mimetype begins with "image/" (case-sensitive).
    bool isImage() const;

    static AdminSubmissionAttachment fromJson(const QJsonObject &json,
                                              Records::DateForm dates = Records::DateForm::Iso8601);
    QJsonObject toJson(Records::DateForm dates = Records::DateForm::Iso8601) const;

    bool operator==(const AdminSubmissionAttachment &) const = default;
};

// One submission; identified by id. status is the service's free text.
struct AdminSubmission {
    QString id;
    std::optional<QString> assignmentTitle;
    std::optional<QString> assignmentDescription;
    std::optional<QString> studentName;
    std::optional<QString> lessonTitle;
    std::optional<QString> courseTitle;
    std::optional<QString> textAnswer;
    QList<AdminSubmissionAttachment> attachments;
    QStringList links;
    QString status;
    std::optional<QDateTime> submittedAt;

    static AdminSubmission fromJson(const QJsonObject &json, Records::DateForm dates = Records::DateForm::Iso8601);
    QJsonObject toJson(Records::DateForm dates = Records::DateForm::Iso8601) const;

    bool operator==(const AdminSubmission &) const = default;
};

size_t qHash(const AdminSubmissionAttachment &a, size_t seed = 0);
size_t qHash(const AdminSubmission &s, size_t seed = 0);

} // namespace Models
