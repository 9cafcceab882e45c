#pragma once

// The answer sheet of one homework task, a window-modal dialog of 720 by 700
// (never larger than the window it belongs to):
// the task and its report status on top, earlier reports, then the answer
// form or the sent notice. A task that cannot be loaded shows the error and
// a retry, never the form.

#include "records/Assignment.h"

#include <QDialog>
#include <functional>

class QScrollArea;
class QStackedLayout;
class QLabel;
class QVBoxLayout;

namespace Ui {
class Spinner;
}

namespace Student {

class AssignmentSheetModel;
class AnswerForm;

class AssignmentSheet : public QDialog {
    Q_OBJECT
public:
    AssignmentSheet(Models::AssignmentTask task, QString token, std::function<void()> onClose,
                    QWidget *parent = nullptr);

    AssignmentSheetModel *model() const { return m_model; }
    AnswerForm *form() const { return m_form; }
    // Puts picked image files on a question (what the picker hands over).
    void addPicked(const QString &questionId, const QStringList &paths);

    // The window's own close runs the sheet's closing action, as "Закрыть" does.
    void reject() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void render();
    void closeSheet();
    void renderHeader();
    void pickImages(const QString &questionId);
    QWidget *historySection();
    QWidget *notice();

    AssignmentSheetModel *m_model;
    std::function<void()> m_onClose;
    QLabel *m_status;
    QStackedLayout *m_stack;
    Ui::Spinner *m_spinner;
    QScrollArea *m_scroll;
    AnswerForm *m_form = nullptr;
};

} // namespace Student
