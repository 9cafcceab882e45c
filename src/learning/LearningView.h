#pragma once

// The "Обучение" section: three counters, the search and the order over the
// students grouped into those learning and those who paid but did not start.
// A student's avatar opens her education page, her name her client card.

#include "learning/LearningListModel.h"
#include "learning/LearningStore.h"

#include <QPersistentModelIndex>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace Nav {
class Navigator;
}
namespace Ui {
class Spinner;
class StatBox;
} // namespace Ui

namespace Learning {

class LearningView : public QWidget {
    Q_OBJECT
public:
    // `store` empty: a store of its own over the service.
    LearningView(Session &session, Nav::Navigator &navigator, LearningStore *store = nullptr, QWidget *parent = nullptr);

    LearningStore &store() { return *m_store; }
    QListView *list() const { return m_list; }
    LearningListModel *model() const { return m_model; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void render();

    Nav::Navigator &m_navigator;
    LearningStore *m_store;
    LearningListModel *m_model;
    bool m_started = false;
    // The row and the part of it (an avatar or a name, as LearningRowDelegate::Target) the left
    // button went down on, when it was one of those.
    QPersistentModelIndex m_pressedRow;
    int m_pressedTarget = 0;
    Ui::StatBox *m_learningBox;
    Ui::StatBox *m_notStartedBox;
    Ui::StatBox *m_studentsBox;
    QLineEdit *m_search;
    QComboBox *m_sort;
    QStackedWidget *m_content;
    Ui::Spinner *m_spinner;
    QLabel *m_error;
    QListView *m_list;
};

} // namespace Learning
