#pragma once

// The "Курсы" section: three summary boxes, the search and the refresh
// button over the sortable table of the school's courses.

#include "courses/CoursesStore.h"
#include "courses/CoursesTableModel.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableView;

namespace Ui {
class Spinner;
class StatBox;
} // namespace Ui

namespace Courses {

class CoursesView : public QWidget {
    Q_OBJECT
public:
    // `store` empty: a store of its own over the service.
    CoursesView(Session &session, CoursesStore *store = nullptr, QWidget *parent = nullptr);

    CoursesStore &store() { return *m_store; }
    QTableView *table() const { return m_table; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitColumns();
    void refresh();
    void render();

    CoursesStore *m_store;
    CoursesTableModel *m_model;
    bool m_started = false;
    // The theme column's ideal width: its first width, then the user's.
    int m_themeWidth = 140;
    bool m_fitting = false;
    Ui::StatBox *m_coursesBox;
    Ui::StatBox *m_studentsBox;
    Ui::StatBox *m_salesBox;
    QLineEdit *m_search;
    QStackedWidget *m_content;
    Ui::Spinner *m_spinner;
    QLabel *m_error;
    QTableView *m_table;
};

} // namespace Courses
