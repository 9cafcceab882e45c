#pragma once

// The client education page's data: the courses and the lesson comments,
// loaded at the same time; the courses are published first.

#include "api/Crm.h"
#include "records/ClientCourseSummary.h"
#include "shell/LoadGuard.h"

#include <QCoroTask>
#include <QObject>

namespace LocalAI {

class EducationModel : public QObject {
    Q_OBJECT
public:
    EducationModel(QString clientId, QString token, QObject *parent = nullptr);

    const QList<Models::ClientCourseSummary> &courses() const { return m_courses; }
    const QList<Api::CourseCommentsGroup> &commentGroups() const { return m_commentGroups; }
    bool loading() const { return m_loading; }
    // Over all groups.
    int commentCount() const;
    // The spinner: loading with nothing to show yet.
    bool showsSpinner() const { return m_loading && m_courses.isEmpty() && m_commentGroups.isEmpty(); }

    QCoro::Task<void> load();

signals:
    void changed();

private:
    QString m_clientId;
    QString m_token;
    QList<Models::ClientCourseSummary> m_courses;
    QList<Api::CourseCommentsGroup> m_commentGroups;
    bool m_loading = true;
    Lumera::Generation m_loads;
};

} // namespace LocalAI
