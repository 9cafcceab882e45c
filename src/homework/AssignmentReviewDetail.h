#pragma once

// The selected report: who sent it for which task, its status and time, each
// question's answer with its photos, the photos no question shows, and the
// grading block (comment, "Принять", "Вернуть на доработку").

#include "records/Assignment.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace Ui {
class Spinner;
}

namespace Ui {
class UnconfirmedLine;
}

namespace Homework {

class AssignmentReviewDetail : public QWidget {
    Q_OBJECT
public:
    AssignmentReviewDetail(Models::AssignmentReviewItem item, QString token, std::function<void()> onGraded,
                           QWidget *parent = nullptr);

    const Models::AssignmentReviewItem &item() const { return m_item; }
    // A fresh copy of the same report after a reload: shown, the comment stays.
    void setItem(const Models::AssignmentReviewItem &item);

    QCoro::Task<void> grade(QString status);
    bool saving() const { return m_saving; }
    std::optional<QString> errorText() const { return m_errorText; }

    QPlainTextEdit *feedbackEdit() const { return m_feedback; }
    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *returnButton() const { return m_return; }

private:
    void rebuild();
    void setSaving(bool saving);
    // After a grade whose answer never came: whether the queue shows it.
    static QCoro::Task<bool> isGraded(QString submissionId, QString status, QString token);
    void setError(const std::optional<QString> &text);
    QWidget *photoGrid(const QList<Models::AssignmentAttachment> &photos, QWidget *parent);

    Models::AssignmentReviewItem m_item;
    QString m_token;
    std::function<void()> m_onGraded;
    bool m_saving = false;
    std::optional<QString> m_errorText;

    QWidget *m_report;
    QVBoxLayout *m_reportLayout;
    QPlainTextEdit *m_feedback;
    QLabel *m_error;
    Ui::UnconfirmedLine *m_unconfirmed;
    QPushButton *m_accept;
    QPushButton *m_return;
    Ui::Spinner *m_spinner;
};

} // namespace Homework
