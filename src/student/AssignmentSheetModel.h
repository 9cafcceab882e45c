#pragma once

// The state of one homework answer sheet: the task's detail and form, the
// answers being written, the load and the report upload. A report goes out
// once however often the send is pressed while it is on its way.

#include "api/WriteCheck.h"
#include "base/BusyAction.h"
#include "shell/LoadGuard.h"
#include "student/HomeworkLogic.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <qcorotask.h>

namespace Student {

class AssignmentSheetModel : public QObject {
    Q_OBJECT
public:
    AssignmentSheetModel(Models::AssignmentTask task, QString token, QObject *parent = nullptr);

    const Models::AssignmentTask &task() const { return m_task; }
    const std::optional<Models::AssignmentDetail> &detail() const { return m_detail; }
    const QList<Models::AssignmentMaskQuestion> &questions() const { return m_questions; }
    bool isLoading() const { return m_loading; }
    // The last load could not read the task: the sheet offers a retry, never the form.
    bool loadFailed() const { return !m_loading && !m_detail; }
    bool isSubmitting() const { return m_sending.isBusy(); }
    const std::optional<QString> &errorText() const { return m_errorText; }
    const Homework::FormState &form() const { return m_form; }
    std::optional<QString> status() const { return Homework::currentStatus(m_detail); }
    QList<Models::AssignmentResponse> history() const { return Homework::history(m_detail); }

    // Answer edits; each one emits formChanged.
    void setText(const QString &questionId, const QString &text);
    void setChecked(const QString &questionId, const QString &optionId, bool checked);
    void addFiles(const QString &questionId, const QStringList &paths);
    void removeFile(const QString &questionId, int index);

    QCoro::Task<void> load();
    // Checks, builds and uploads the report; every outcome lands in the state.
    QCoro::Task<void> submit();

signals:
    void loadingChanged();   // the load started or ended (content to rebuild)
    void formChanged();      // answers, picked files, error text
    void submittingChanged(bool submitting);

private:
    // After a report whose answer never came: reloads the task and tells
    // whether it now holds a report that `before` did not.
    static QCoro::Task<bool> checkReport(QPointer<AssignmentSheetModel> self, Api::WriteCopy copy);
    void recheckMissing();

    Models::AssignmentTask m_task;
    QString m_token;
    std::optional<Models::AssignmentDetail> m_detail;
    QList<Models::AssignmentMaskQuestion> m_questions;
    bool m_loading = true;
    std::optional<QString> m_errorText;
    bool m_missingShown = false; // the error text names an unanswered question
    Homework::FormState m_form;
    Lumera::BusyAction m_sending;
    Lumera::Generation m_loads;
};

} // namespace Student
