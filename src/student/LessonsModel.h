#pragma once

// The state of one course's lesson list: its lessons, the access answers
// received so far and whether the list is being fetched. Every start() loads
// the lessons again and checks every lesson, all checks at once; stop() drops
// whatever is still on its way (the rows keep their last state).

#include "records/Student.h"
#include "student/StudentLogic.h"

#include <QCoroTask>
#include <QObject>

namespace Student {

class LessonsModel : public QObject {
    Q_OBJECT
public:
    LessonsModel(Models::ClientCourse course, QString token, QString userId, QObject *parent = nullptr);

    const Models::ClientCourse &course() const { return m_course; }
    const QString &token() const { return m_token; }
    const QString &userId() const { return m_userId; }
    const QList<Models::ClientLesson> &lessons() const { return m_lessons; }
    const AccessMap &access() const { return m_access; }
    bool loading() const { return m_loading; }
    // Why the last load failed; absent after a load that answered.
    const std::optional<QString> &failure() const { return m_failure; }
    bool isLocked(const QString &lessonId) const { return Student::isLocked(m_access, lessonId); }
    // Checks still waiting for an answer in the current run.
    int pendingChecks() const { return m_pendingChecks; }

    void start();
    void stop();

signals:
    void lessonsChanged();              // loading or the list changed
    void accessChanged(const QString &lessonId);
    void checksFinished();

private:
    QCoro::Task<void> load(quint64 run);
    QCoro::Task<void> check(quint64 run, QString lessonId);

    Models::ClientCourse m_course;
    QString m_token;
    QString m_userId;
    QList<Models::ClientLesson> m_lessons;
    AccessMap m_access;
    bool m_loading = true;
    std::optional<QString> m_failure;
    int m_pendingChecks = 0;
    quint64 m_run = 0;
};

} // namespace Student
