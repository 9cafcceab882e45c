#pragma once

// The homework client: the student's three reads (a lesson's tasks, one task
// with her reports, a task's answer form), the report upload, the curators'
// review queue and grading. Every request carries "x-school-slug" and
// "Authorization: Bearer <token>" (also for an empty token).
//
// The three reads never fail: any failure gives the empty list or nothing.
// The other three throw Failure for a refused status; transport and decoding
// errors reach the caller unchanged.

#include "api/Api.h"
#include "records/Assignment.h"

#include <QVariantMap>

namespace AssignmentsApi {

// The error of a refused upload, queue or grading; shown unchanged.
class Failure : public Lumera::Error {
public:
    explicit Failure(QString message) : Lumera::Error(std::move(message)) {}
    const QString &message() const noexcept { return description(); }
};

// One file part of a report upload.
struct UploadFile {
    QString filename;
    QString mimetype;
    QByteArray data;
};

// GET /api/lessons/<id>/tasks, whatever the status; empty on any failure.
QCoro::Task<QList<Models::AssignmentTaskLink>> lessonTasks(QString lessonId, QString token);
// The same read, telling a failure (no answer, or one that does not read)
// from an empty list: nothing on failure.
QCoro::Task<std::optional<QList<Models::AssignmentTaskLink>>> lessonTaskList(QString lessonId, QString token);
// GET /api/assignments/<id>, whatever the status; absent on any failure.
QCoro::Task<std::optional<Models::AssignmentDetail>> detail(QString taskId, QString token);
// GET /api/assignments/<id>/mask-config, whatever the status; absent on any failure.
QCoro::Task<std::optional<Models::AssignmentMaskConfig>> maskConfig(QString taskId, QString token);
// POST /api/assignments/<id>/submit as multipart form data: "textAnswer" (the
// answers as compact JSON, "{}" when they cannot be written as JSON), "links"
// ("[]") and one "files" part per file. 2xx succeeds; any other status fails
// with "Сервер не принял отчёт (N)".
QCoro::Task<void> submit(QString taskId, QVariantMap answers, QList<UploadFile> files, QString token);
// GET /api/lms/education-center/submissions; exactly 200 succeeds, any other
// status fails with "Не удалось загрузить задания (N)"; a body that does not
// decode throws Lumera::JsonError.
QCoro::Task<QList<Models::AssignmentReviewItem>> reviewQueue(QString token);
// PATCH /api/lms/education-center/submissions/<id>/grade with
// {"status": status, "feedback": feedback}; 2xx succeeds, any other status
// fails with "Не удалось сохранить оценку (N)".
QCoro::Task<void> grade(QString submissionId, QString status, QString feedback, QString token);

// The pieces of the upload, usable without the network.
// "Orvello-" + a fresh upper-case UUID.
QByteArray newBoundary();
// The answers as compact JSON text; "{}" when a value cannot be written as
// JSON (anything but texts, finite numbers, booleans, null, lists and maps).
QString answerText(const QVariantMap &answers);
// The whole multipart body. File names go through the quoted header-name
// escape; control characters are dropped from the content type, so neither
// can break out of its header line.
QByteArray multipartBody(const QByteArray &boundary, const QString &answerText, const QList<UploadFile> &files);

} // namespace AssignmentsApi
