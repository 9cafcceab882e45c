#pragma once

// The student mode's records: her dashboard, one of her courses and one
// lesson row of a course.

#include "records/Hashing.h"
#include "records/JsonForm.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace Models {

// One course of the student; identified by `id`.
struct ClientCourse {
    QString id;
    QString title;
    double progress = 0;               // percent as the server reports it, unclamped
    std::optional<QString> streamId;
    std::optional<QString> lastLessonId;
    int64_t lessonsCount = 0;
    int64_t completedLessons = 0;

    friend bool operator==(const ClientCourse &, const ClientCourse &) = default;

    // JSON form: keys are the field names; absent optionals are left out.
    QJsonObject toJson(Records::DateForm dates = Records::DateForm::Iso8601) const;
    // Throws Records::RecordJsonError naming the key on a missing or mistyped required member.
    static ClientCourse fromJson(const QJsonObject &o, Records::DateForm dates = Records::DateForm::Iso8601);
    static ClientCourse fromJson(const Records::StreamReader &object);
};

size_t qHash(const ClientCourse &c, size_t seed = 0);

// The student's dashboard: her enrolments and balances.
struct ClientDashboard {
    QList<ClientCourse> courses;
    double depositBalance = 0;
    double bonusBalance = 0;
    QString depositCurrency = QStringLiteral("RUB");
};

// One lesson row of a course; identified by `id`.
struct ClientLesson {
    QString id;
    QString title;
    bool hasVideo = false;
    int64_t position = 0;

    friend bool operator==(const ClientLesson &, const ClientLesson &) = default;
};

size_t qHash(const ClientLesson &l, size_t seed = 0);

} // namespace Models
