#pragma once

// "Мои курсы": every course of the student with its progress, a spinner
// until the first load answers, the panel that the courses did not load
// after a failure, or that she has none after an empty answer.

#include "records/Student.h"
#include "student/StudentWidgets.h"

class Session;
class QStackedWidget;
class QVBoxLayout;

namespace Ui {
class EmptyState;
}

namespace Student {

class ClientCoursesView : public GradientPage {
    Q_OBJECT
public:
    explicit ClientCoursesView(Session &session, QWidget *parent = nullptr);

    enum class Shows { spinner, list, failed, none };
    Shows shows() const;
    // The rows in list order.
    QList<QWidget *> rows() const { return m_rows; }

signals:
    void courseChosen(const Models::ClientCourse &course);

private:
    void render();

    Session &m_session;
    QStackedWidget *m_body;
    QWidget *m_list;
    QVBoxLayout *m_rowsLayout;
    QList<QWidget *> m_rows;
};

// One course row: icon, title, bar (for a course with lessons), status line.
class CourseRow : public RoundedBox {
    Q_OBJECT
public:
    CourseRow(const Models::ClientCourse &course, QWidget *parent = nullptr);
    const Models::ClientCourse &course() const { return m_course; }
    bool hasBar() const { return m_bar != nullptr; }
    QString statusText() const;

signals:
    void chosen(const Models::ClientCourse &course);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Models::ClientCourse m_course;
    QWidget *m_bar = nullptr;
    QLabel *m_status;
};

} // namespace Student
