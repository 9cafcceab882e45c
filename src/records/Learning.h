#pragma once

// Rows of the staff learning sections: the courses table and the students'
// learning-progress list.

#include "records/Hashing.h"
#include "records/JsonForm.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace Models {

// One row of the courses table; identified by `id`.
struct CourseItem {
    QString id;
    QString title;
    std::optional<QString> theme;
    QString status;
    int64_t studentsCount = 0;
    int64_t lessonsCount = 0;
    double salesSum = 0;
    bool archived = false;

    friend bool operator==(const CourseItem &, const CourseItem &) = default;
};

size_t qHash(const CourseItem &c, size_t seed = 0);

// One student of the learning-progress list; identified by `id` (her user id).
struct LearningStudent {
    QString id;
    QString name;
    std::optional<QString> email;
    std::optional<QString> phone;
    int64_t coursesCount = 0;
    bool started = false;
    QStringList courses;
    std::optional<QDateTime> firstStartedAt;
    std::optional<QDateTime> lastStartedAt;

    friend bool operator==(const LearningStudent &, const LearningStudent &) = default;

    // JSON form: keys are the field names; absent optionals are left out.
    QJsonObject toJson(Records::DateForm dates = Records::DateForm::Iso8601) const;
    // Throws Records::RecordJsonError naming the key on a missing or mistyped required member.
    static LearningStudent fromJson(const QJsonObject &o, Records::DateForm dates = Records::DateForm::Iso8601);
};

size_t qHash(const LearningStudent &s, size_t seed = 0);

} // namespace Models
