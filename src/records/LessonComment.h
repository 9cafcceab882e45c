#pragma once

// Lesson comments with their replies, and marathon streams.

#include "records/Hashing.h"
#include "records/JsonForm.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace Models {

// One reply in a comment's thread; id is an ordinary field.
struct AdminLessonCommentReply {
    QString id;
    QString body;
    std::optional<QString> authorName;
    std::optional<QDateTime> createdAt;
    bool isAdmin = false;

    static AdminLessonCommentReply fromJson(const QJsonObject &json,
                                            Records::DateForm dates = Records::DateForm::Iso8601);
    QJsonObject toJson(Records::DateForm dates = Records::DateForm::Iso8601) const;

    bool operator==(const AdminLessonCommentReply &) const = default;
};

// One comment under a lesson; identified by id. hasReply is stored as given,
// independent of replies.
struct AdminLessonComment {
    QString id;
    std::optional<QString> threadId;
    QString body;
    std::optional<QString> authorName;
    std::optional<QString> authorId;
    std::optional<QString> authorPhone;
    std::optional<QString> authorEmail;
    std::optional<QString> lessonTitle;
    std::optional<int64_t> lessonPosition;
    std::optional<QString> courseTitle;
    std::optional<QDateTime> createdAt;
    bool hasReply = false;
    QList<AdminLessonCommentReply> replies;

    static AdminLessonComment fromJson(const QJsonObject &json, Records::DateForm dates = Records::DateForm::Iso8601);
    QJsonObject toJson(Records::DateForm dates = Records::DateForm::Iso8601) const;

    bool operator==(const AdminLessonComment &) const = default;
};

// One stream of a marathon; identified by id.
struct AdminMarathonStream {
    QString id;
    QString name;
    QString code;
    std::optional<QString> description;
    QString status;
    bool enrollmentClosed = false;
    std::optional<QDateTime> enrollmentOpenDate;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;
    std::optional<QDateTime> accessCloseDate;
    int64_t participantCount = 0;
    std::optional<int64_t> daysToStart;
    std::optional<int64_t> daysToEnd;

    // "Идёт", "Черновик", "Завершён", "В архиве" for "active", "draft",
    // "completed", "archived" (exact match); any other status unchanged.
    QString statusLabel() const;

    static AdminMarathonStream fromJson(const QJsonObject &json, Records::DateForm dates = Records::DateForm::Iso8601);
    QJsonObject toJson(Records::DateForm dates = Records::DateForm::Iso8601) const;

    bool operator==(const AdminMarathonStream &) const = default;
};

size_t qHash(const AdminLessonCommentReply &r, size_t seed = 0);
size_t qHash(const AdminLessonComment &c, size_t seed = 0);
size_t qHash(const AdminMarathonStream &s, size_t seed = 0);

} // namespace Models
