#pragma once

// The signed-in student's learning: her dashboard, the courses open to her,
// the lessons of a course, each lesson's access state and the completion mark.

#include "api/Api.h"
#include "records/Student.h"

namespace Api {

// The answer of one lesson's access check.
struct LessonAccess {
    bool hasAccess = true;
    std::optional<QString> reason;     // the server's first reason
    std::optional<QDateTime> unlocksAt;
};

// GET /api/client/dashboard?userId= (12 s). Balances 0 and currency "RUB"
// when the server gives none.
QCoro::Task<Models::ClientDashboard> clientDashboard(QString userId, QString token);
// GET /api/client/available-courses?userId=&pageSize=50 (30 s), one page. A
// body that is not JSON gives an empty list.
QCoro::Task<QList<Models::ClientCourse>> clientCourses(QString userId, QString token);
// GET /api/courses/<id>/lessons, sorted by position (stable).
QCoro::Task<QList<Models::ClientLesson>> courseLessons(QString courseId, QString token);

// GET /api/lessons/<id>/access-check?userId=[&streamId=] (10 s). Never throws.
// Absent means the check gave no usable answer (transport failure, a status
// outside 2xx, a body that is not a JSON object, or a "hasAccess" that is
// neither a Boolean nor 0/1); it does not mean the lesson is open.
QCoro::Task<std::optional<LessonAccess>> lessonAccessCheck(QString lessonId, QString userId,
                                                           std::optional<QString> streamId, QString token);

// POST /api/lesson-progress/<id>/complete with {"userId": ...}. Never throws;
// true when the service accepted the completion, false when it was not recorded.
QCoro::Task<bool> completeLesson(QString lessonId, QString userId, QString token);

} // namespace Api
