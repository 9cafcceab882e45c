#pragma once

// One row of a course's lesson list: its number and title, and for a locked
// lesson the lock and the reason or the time it opens. An open row is
// clicked to open its lesson; a locked one is inert.

#include "records/Student.h"
#include "student/StudentWidgets.h"

#include <QLabel>

namespace Ui {
class ElidedLabel;
}

namespace Student {

class LessonRow : public RoundedBox {
    Q_OBJECT
public:
    LessonRow(int number, const Models::ClientLesson &lesson, QWidget *parent = nullptr);

    const Models::ClientLesson &lesson() const { return m_lesson; }
    void setLocked(bool locked, const QString &label = QString());
    bool isLocked() const { return m_locked; }
    QString titleText() const;
    QString lockedText() const;
    QString iconSymbol() const;

signals:
    void chosen(const Models::ClientLesson &lesson);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Models::ClientLesson m_lesson;
    bool m_locked = false;
    QWidget *m_iconHost;
    SymbolLabel *m_icon = nullptr;
    Ui::ElidedLabel *m_title;
    QLabel *m_reason;
    SymbolLabel *m_chevron;
};

} // namespace Student
