#pragma once

// One enrolment of a client in a course, with its lesson counts.

#include "records/Hashing.h"
#include "records/JsonForm.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace Models {

// Identified by id(), which is enrollmentId.
struct ClientCourseSummary {
    QString enrollmentId;
    QString courseId;
    std::optional<QString> courseTitle;
    std::optional<QString> streamName;
    QString status;
    std::optional<QDateTime> startedAt;
    int64_t lessonsTotal = 0;
    int64_t lessonsViewed = 0;
    int64_t lessonsDone = 0;

    QString id() const { return enrollmentId; }
    // lessonsViewed / lessonsTotal, 0 when the course has no lessons; not
    // limited to 0...1.
    double progressFraction() const;

    static ClientCourseSummary fromJson(const QJsonObject &json,
                                        Records::DateForm dates = Records::DateForm::Iso8601);
    QJsonObject toJson(Records::DateForm dates = Records::DateForm::Iso8601) const;

    bool operator==(const ClientCourseSummary &) const = default;
};

size_t qHash(const ClientCourseSummary &s, size_t seed = 0);

} // namespace Models
