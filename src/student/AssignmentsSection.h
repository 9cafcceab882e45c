#pragma once

// The homework block of the lesson screen: "Задания" and one card per task
// with the state of the student's report; a card opens the task's answer
// sheet. A lesson without tasks shows nothing; a list that did not load
// shows the failure with "Повторить" (tasks shown before stay).

#include "records/Assignment.h"
#include "student/AssignmentSheet.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace Student {


class AssignmentCard : public QWidget {
    Q_OBJECT
public:
    AssignmentCard(Models::AssignmentTask task, QString token, QWidget *parent = nullptr);

    const Models::AssignmentTask &task() const { return m_task; }
    QString statusText() const;
    // The open sheet goes with its card: when the lesson page or the whole
    // student window is discarded (a session end among others), it closes too.
    ~AssignmentCard() override;
    AssignmentSheet *sheet() const { return m_sheet; }
    void open();
    void reload();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void renderStatus();

    Models::AssignmentTask m_task;
    QString m_token;
    std::optional<Models::AssignmentDetail> m_detail;
    bool m_loaded = false;
    quint64 m_run = 0;
    QLabel *m_status;
    QPointer<AssignmentSheet> m_sheet;
};

class AssignmentsSection : public QWidget {
    Q_OBJECT
public:
    AssignmentsSection(QString lessonId, QString token, QWidget *parent = nullptr);

    // The last load ended (successfully or not).
    bool isLoaded() const { return m_loaded; }
    // The last load failed.
    bool hasFailed() const { return m_failed; }
    QList<AssignmentCard *> cards() const;
    // Loads the list of tasks again.
    void reload();

signals:
    void loadedChanged();

private:
    void render();

    QString m_lessonId;
    QString m_token;
    QList<Models::AssignmentTaskLink> m_links;
    bool m_loaded = false;
    bool m_failed = false;
    quint64 m_run = 0;
    QVBoxLayout *m_layout;
};

} // namespace Student
