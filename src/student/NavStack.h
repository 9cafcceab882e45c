#pragma once

// A page's own navigation stack: its root page, then the course's lesson
// list, then a lesson. A pushed page has a back bar; popping discards it.

#include "records/Student.h"

#include <QStackedWidget>

class Session;

namespace Student {

class PictureLender;
class Outbox;

class NavStack : public QStackedWidget {
    Q_OBJECT
public:
    // `outbox`: where the lessons' comments on their way live; a lesson
    // plays its video in a player of its own and shows it in the picture
    // borrowed from `pictures` when given.
    NavStack(Session &session, QWidget *root, Outbox *outbox = nullptr, QWidget *parent = nullptr,
             PictureLender *pictures = nullptr);

    int depth() const { return count(); }
    QWidget *top() const { return currentWidget(); }
    // The page inside the top entry (without its back bar).
    QWidget *topPage() const;

    void openCourse(const Models::ClientCourse &course);
    void openLesson(const Models::ClientLesson &lesson, const QString &token, const QString &userId);
    void pop();

private:
    void push(QWidget *page, const QString &backTitle);

    Session &m_session;
    Outbox *m_outbox;
    PictureLender *m_pictures; // the window's, which outlives the stack
};

} // namespace Student
