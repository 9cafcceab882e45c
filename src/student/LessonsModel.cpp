/*
 * Fetches a course's lessons, then asks about access to each of them in parallel, announcing each
 * stage by signal. Each start takes a new run number that its coroutines carry along; after
 * waiting, they compare it with the current one and leave quietly if it has moved on.
 */
#include "student/LessonsModel.h"

#include "api/StudentLearning.h"
#include "base/Launch.h"

#include <QPointer>

namespace Student {

LessonsModel::LessonsModel(Models::ClientCourse course, QString token, QString userId, QObject *parent)
    : QObject(parent), m_course(std::move(course)), m_token(std::move(token)), m_userId(std::move(userId))
{
}

void LessonsModel::start()
{
    const quint64 run = ++m_run;
    Lumera::launch(load(run), "student lessons");
}

void LessonsModel::stop()
{
    // No request is cancelled here: a result that arrives later finds another run number and is
    // discarded.
    ++m_run;
    m_pendingChecks = 0;
}

QCoro::Task<void> LessonsModel::load(quint64 run)
{
    QPointer<LessonsModel> self(this);
    m_loading = true;
    emit lessonsChanged();
    QList<Models::ClientLesson> lessons;
    std::optional<QString> failure;
    try {
        lessons = co_await Api::courseLessons(m_course.id, m_token);
    } catch (const std::exception &e) {
        failure = Lumera::failureText(e);
    }
    // The pointer is tested first, because reading the run number of a destroyed model would be
    // invalid.
    if (!self || run != m_run)
        co_return;
    m_failure = failure;
    m_loading = false;
    if (failure) {
        // A failed load is not an empty course: the rows shown stay, and
        // without any the screen says that the lessons did not load.
        emit lessonsChanged();
        m_pendingChecks = 0;
        emit checksFinished();
        co_return;
    }
    m_lessons = std::move(lessons);
    emit lessonsChanged();
    // Set before the checks are launched, since each one counts it down.
    m_pendingChecks = int(m_lessons.size());
    if (m_lessons.isEmpty())
        emit checksFinished();
    for (const Models::ClientLesson &lesson : std::as_const(m_lessons))
        Lumera::launch(check(run, lesson.id), "student lesson access");
}

QCoro::Task<void> LessonsModel::check(quint64 run, QString lessonId)
{
    QPointer<LessonsModel> self(this);
    const std::optional<Api::LessonAccess> answer =
        co_await Api::lessonAccessCheck(lessonId, m_userId, streamForCheck(m_course.streamId), m_token);
    if (!self || run != m_run)
        co_return;
    if (answer) {
        m_access.insert(lessonId, *answer);
        emit accessChanged(lessonId);
    }
    // A check without an answer counts too, and leaves any earlier answer in place.
    if (--m_pendingChecks == 0)
        emit checksFinished();
}

} // namespace Student
