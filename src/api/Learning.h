#pragma once

// The teachers' side of the learning platform: the education centre's feed of
// students' lesson comments, its read mark, the courses table and the
// students' learning list.

#include "api/Api.h"
#include "records/Learning.h"

#include <QStringList>
#include <cstdint>

namespace Api {

// One reply under an education-centre comment, at any nesting level.
struct ECReply {
    QString id;
    QString authorName;
    QString authorRole;          // as the server sends it, may be empty
    QString body;
    QDateTime createdAt;
    int64_t depth = 1;           // 1 for a direct reply, one more per level below
};

// One student comment of the education centre; identified by `id`.
struct ECComment {
    QString id;
    QString threadId;            // replies are posted into it
    QString body;
    QDateTime createdAt;
    bool readByTeacher = false;
    bool hasUnreadReplies = false;
    bool hasReply = false;
    std::optional<QString> studentId;
    QString studentName;
    QString lessonTitle;
    QString courseTitle;
    std::optional<int64_t> dayNum;   // marathon day from the lesson title
    int64_t triageScore = 0;
    QStringList triageFlags;
    QList<ECReply> replies;          // every reply, flattened in pre-order
};

struct ECComments {
    QList<ECComment> items;
    bool triageEnabled = false;
};

// GET /api/lms/education-center/comments?filter=all (30 s).
QCoro::Task<ECComments> ecComments(QString token);
// PATCH /api/lms/education-center/comments/<id>/mark-read with {"read": read}.
QCoro::Task<void> ecMarkRead(QString commentId, bool read, QString token);
// GET /api/courses?pageSize=200: one page, server order.
QCoro::Task<QList<Models::CourseItem>> coursesList(QString token);
// GET /api/enrollments/students-filtered?limit=5000: server order.
QCoro::Task<QList<Models::LearningStudent>> learningStudents(QString token);

} // namespace Api
