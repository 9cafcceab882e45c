/*
 * Declares the queue page, whose state flows one way: load fills m_items, filtering gives m_rows,
 * and m_selected decides which report m_detail shows. The widgets are redrawn from these members
 * by refreshList and refreshDetail, so a change to the members shows only after those calls.
 */
#pragma once

// The "Задания" section: the curators' review queue (by default only reports
// waiting for review, searchable) beside the selected report's detail pane.

#include "records/Assignment.h"
#include "shell/LoadGuard.h"

#include <QCoroTask>
#include <QWidget>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class Session;

namespace Ui {
class EmptyState;
}

namespace Homework {

class AssignmentReviewDetail;

class AdminAssignmentsReviewView : public QWidget {
    Q_OBJECT
public:
    explicit AdminAssignmentsReviewView(Session &session, QWidget *parent = nullptr);

    QCoro::Task<void> load();
    QList<Models::AssignmentReviewItem> filtered() const;

    bool loading() const { return m_loading; }
    std::optional<QString> errorText() const { return m_errorText; }
    const std::optional<Models::AssignmentReviewItem> &selected() const { return m_selected; }
    void select(const std::optional<QString> &id);

    QListWidget *list() const { return m_list; }
    QLineEdit *searchField() const { return m_search; }
    QCheckBox *pendingToggle() const { return m_onlyPending; }
    Ui::EmptyState *listPlaceholder() const { return m_placeholder; }
    AssignmentReviewDetail *detail() const { return m_detail; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refreshList();
    void refreshDetail();

    Session &m_session;
    QList<Models::AssignmentReviewItem> m_items;
    // The filtered rows in display order; list row numbers index into this, not into m_items.
    QList<Models::AssignmentReviewItem> m_rows;
    // True from the start, so the spinner shows before the first load.
    bool m_loading = true;
    bool m_started = false;
    Lumera::Generation m_loads;
    std::optional<QString> m_errorText;
    // A copy, not a pointer into m_items, so it survives the replacement of that list and can
    // outlast its visible row.
    std::optional<Models::AssignmentReviewItem> m_selected;

    QLineEdit *m_search;
    QCheckBox *m_onlyPending;
    QStackedWidget *m_content;
    QListWidget *m_list;
    Ui::EmptyState *m_placeholder;
    QStackedWidget *m_detailStack;
    // Null while no report is selected.
    AssignmentReviewDetail *m_detail = nullptr;
};

} // namespace Homework
