#pragma once

// One course's lesson list: the title, then a spinner, the "Уроков нет"
// panel or the rows. Each time it appears it loads the lessons again and
// checks every lesson; it stops when it goes away.

#include "records/Student.h"
#include "student/LessonsModel.h"
#include "student/StudentWidgets.h"

#include <QHash>
#include <QPointer>

class QStackedWidget;
class QVBoxLayout;

namespace Ui {
class EmptyState;
class Spinner;
}

namespace Student {

class LessonRow;

class LessonsView : public GradientPage {
    Q_OBJECT
public:
    LessonsView(const Models::ClientCourse &course, const QString &token, const QString &userId,
                QWidget *parent = nullptr);

    LessonsModel *model() const { return m_model; }
    QList<LessonRow *> rows() const;
    LessonRow *row(const QString &lessonId) const { return m_rows.value(lessonId); }
    bool showsSpinner() const;
    bool showsEmptyPanel() const;
    // The lessons did not load (and none were shown): the failure with "Повторить".
    bool showsFailure() const;
    Ui::EmptyState *emptyPanel() const { return m_empty; }

signals:
    void lessonChosen(const Models::ClientLesson &lesson);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void renderLessons();
    void renderAccess(const QString &lessonId);

    LessonsModel *m_model;
    QStackedWidget *m_body;
    Ui::Spinner *m_spinner;
    Ui::EmptyState *m_empty;
    Ui::EmptyState *m_failed;
    QWidget *m_scroll;
    QWidget *m_list;
    QVBoxLayout *m_rowsLayout;
    QHash<QString, LessonRow *> m_rows;
};

} // namespace Student
