/*
 * Loads the review queue, filters it into a list and opens the chosen report in a pane beside it.
 * load replaces m_items and finds the selected report again by id; refreshList derives m_rows from
 * them and picks the page to show; refreshDetail makes, updates or removes the pane to suit
 * m_selected. A row change goes through select, while the search field and the checkbox only
 * filter again, without a request. A successful grade in the pane calls back into load, which
 * brings the new status to both sides.
 */
#include "homework/AssignmentsView.h"

#include "api/AssignmentsApi.h"
#include "base/Launch.h"
#include "homework/AssignmentReviewDetail.h"
#include "homework/ReviewLogic.h"
#include "homework/ReviewRowDelegate.h"
#include "shell/Session.h"
#include "ui/StyledLooks.h"
#include "ui/NarrowLayout.h"
#include "ui/EmptyState.h"
#include "ui/SectionBar.h"
#include "ui/SmallParts.h"
#include "ui/Style.h"
#include "ui/Looks.h"
#include "ui/Buttons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>

namespace Homework {

AdminAssignmentsReviewView::AdminAssignmentsReviewView(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session)
{
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    outer->addWidget(split);

    auto *listPane = new QWidget(split);
    listPane->setMinimumWidth(320);
    auto *ll = new QVBoxLayout(listPane);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(0);

    auto *header = new QHBoxLayout();
    header->setContentsMargins(16, 14, 16, 0);
    auto *title = new QLabel(QStringLiteral("Задания"), listPane);
    QFont tf = title->font();
    tf.setPointSize(22);
    tf.setBold(true);
    title->setFont(tf);
    Ui::setTextColor(title, Ui::Style::brand());
    header->addWidget(title);
    header->addStretch();
    auto *reload = new Ui::IconButton(QStringLiteral("arrow.clockwise"), listPane);
    reload->setObjectName(QStringLiteral("reloadButton"));
    reload->setToolTip(QStringLiteral("Обновить"));
    reload->setAccessibleName(QStringLiteral("Обновить"));
    connect(reload, &QAbstractButton::clicked, this, [this] { Lumera::launch(load(), "review: reload"); });
    header->addWidget(reload);
    ll->addLayout(header);

    m_search = new QLineEdit(listPane);
    Ui::setFieldLook(m_search, Ui::fieldLook());
    m_search->setPlaceholderText(QStringLiteral("Поиск по маме или заданию"));
    m_search->setClearButtonEnabled(true);
    auto *searchRow = new QHBoxLayout();
    searchRow->setContentsMargins(16, 10, 16, 0);
    searchRow->addWidget(m_search);
    ll->addLayout(searchRow);
    connect(m_search, &QLineEdit::textChanged, this, &AdminAssignmentsReviewView::refreshList);

    m_onlyPending = new QCheckBox(QStringLiteral("Только на проверке"), listPane);
    // Checked before the signal is connected: toggled would otherwise run refreshList while
    // m_content and m_list are not yet made.
    m_onlyPending->setChecked(true);
    Ui::setCheckLook(m_onlyPending);
    auto *toggleRow = new QHBoxLayout();
    toggleRow->setContentsMargins(16, 8, 16, 0);
    toggleRow->addWidget(m_onlyPending);
    ll->addLayout(toggleRow);
    connect(m_onlyPending, &QCheckBox::toggled, this, &AdminAssignmentsReviewView::refreshList);
    ll->addSpacing(10);
    ll->addWidget(Ui::makeDivider(listPane));

    m_content = new QStackedWidget(listPane);
    // The order of adding matters, as refreshList picks pages by number: 0 the spinner, 1 the
    // list, 2 the placeholder.
    m_content->addWidget(Ui::spinnerPage(m_content));
    m_list = new QListWidget(m_content);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setUniformItemSizes(true);
    // The delegate looks its row up in m_rows at each call, since refreshList replaces that list;
    // a row out of range gives null.
    m_list->setItemDelegate(new ReviewRowDelegate(
        [this](int row) { return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr; }, m_list));
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        select(row >= 0 && row < m_rows.size() ? std::optional<QString>(m_rows[row].id) : std::nullopt);
    });
    m_content->addWidget(m_list);
    m_placeholder = new Ui::EmptyState(QStringLiteral("checkmark.seal"), QString(), m_content);
    m_content->addWidget(m_placeholder);
    ll->addWidget(m_content, 1);

    m_detailStack = new QStackedWidget(split);
    m_detailStack->setMinimumWidth(420);
    auto *none = new Ui::EmptyState(QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("Выберите отчёт"),
                                    m_detailStack);
    none->setMessage(QStringLiteral("Слева — что прислали мамы."));
    m_detailStack->addWidget(none);

    split->addWidget(listPane);
    split->addWidget(m_detailStack);
    split->setStretchFactor(1, 1);
    split->setSizes({380, 900});
    // The list above the report once the two no longer fit side by side.
    Ui::stackBelowWidth(split, 320 + 420 + split->handleWidth());
    // m_loading starts out true, so this first call shows the spinner page until a load ends.
    refreshList();
}

void AdminAssignmentsReviewView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows keep the loaded queue; only the first one starts a load by itself.
    if (m_started)
        return;
    m_started = true;
    Lumera::launch(load(), "review: first load");
}

QList<Models::AssignmentReviewItem> AdminAssignmentsReviewView::filtered() const
{
    return Homework::filtered(m_items, m_onlyPending->isChecked(), m_search->text());
}

QCoro::Task<void> AdminAssignmentsReviewView::load()
{
    // Loads may overlap (the refresh button, a grade's reload): only the
    // latest one's answer is shown, whatever order the answers come in.
    const Lumera::LoadGuard guard(this, &m_session, &m_loads);
    m_loading = true;
    m_errorText.reset();
    refreshList();
    const QString token = m_session.token().value_or(QString());
    try {
        QList<Models::AssignmentReviewItem> items = co_await AssignmentsApi::reviewQueue(token);
        // When the guard no longer holds, nothing is touched, m_loading included: a newer load has
        // its own spinner to clear.
        if (!guard)
            co_return;
        m_items = std::move(items);
        if (m_selected) {
            // Searched in m_items, not in m_rows, so a report that the filter now hides stays open
            // with its fresh data. One that left the queue gives an empty value, and refreshDetail
            // then closes the pane.
            std::optional<Models::AssignmentReviewItem> again;
            for (const auto &i : m_items)
                if (i.id == m_selected->id) {
                    again = i;
                    break;
                }
            m_selected = again;
        }
    } catch (const std::exception &e) {
        if (!guard)
            co_return;
        // The earlier m_items and m_selected stay, so a failed reload does not close the open
        // report.
        m_errorText = failureText(e, QStringLiteral("Попробуйте ещё раз"));
    }
    // Cleared before refreshList, which would otherwise show the spinner again and return.
    m_loading = false;
    refreshList();
    refreshDetail();
}

// Looks only among the visible rows; no id, or one not found there, clears the selection. An
// unchanged choice returns early, so neither the pane nor the list is rebuilt for it.
void AdminAssignmentsReviewView::select(const std::optional<QString> &id)
{
    std::optional<Models::AssignmentReviewItem> chosen;
    if (id)
        for (const auto &i : m_rows)
            if (i.id == *id) {
                chosen = i;
                break;
            }
    if (chosen == m_selected)
        return;
    m_selected = chosen;
    refreshDetail();
    refreshList();
}

// Filters first, then picks one state in a fixed order: loading, error, empty, list. An error
// therefore hides rows that an earlier load brought, though m_rows still holds them.
void AdminAssignmentsReviewView::refreshList()
{
    m_rows = filtered();
    if (m_loading) {
        m_content->setCurrentIndex(0);
        return;
    }
    if (m_errorText) {
        m_placeholder->setSymbol(QStringLiteral("wifi.exclamationmark"));
        m_placeholder->setTitle(QStringLiteral("Не загрузилось"));
        m_placeholder->setMessage(*m_errorText);
        m_content->setCurrentIndex(2);
        return;
    }
    if (m_rows.isEmpty()) {
        {
            // Clearing the list changes its current row; unblocked, that signal would reach select
            // and drop the selection.
            const QSignalBlocker block(m_list);
            m_list->clear();
        }
        const bool pending = m_onlyPending->isChecked();
        m_placeholder->setSymbol(QStringLiteral("checkmark.seal"));
        m_placeholder->setTitle(pending ? QStringLiteral("Всё проверено") : QStringLiteral("Отчётов нет"));
        m_placeholder->setMessage(pending ? QStringLiteral("Новых отчётов на проверку нет.")
                                          : QStringLiteral("Пока никто ничего не присылал."));
        m_content->setCurrentIndex(2);
        return;
    }
    const QSignalBlocker block(m_list);
    m_list->clear();
    int current = -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        auto *item = new QListWidgetItem(m_rows[i].assignmentTitle, m_list);
        item->setData(Qt::UserRole, m_rows[i].id);
        // If the filter hides the selected report, current stays -1: no row is highlighted, yet
        // the pane remains open.
        if (m_selected && m_rows[i].id == m_selected->id && current < 0)
            current = i;
    }
    m_list->setCurrentRow(current);
    m_content->setCurrentIndex(1);
}

void AdminAssignmentsReviewView::refreshDetail()
{
    if (!m_selected) {
        if (m_detail) {
            m_detailStack->removeWidget(m_detail);
            m_detail->deleteLater();
            m_detail = nullptr;
        }
        m_detailStack->setCurrentIndex(0);
        return;
    }
    // The same report keeps its pane, and with it the comment being typed and any grade under way.
    if (m_detail && m_detail->item().id == m_selected->id) {
        m_detail->setItem(*m_selected);
        return;
    }
    if (m_detail) {
        // removeWidget only takes the pane out of the stack and does not delete it. deleteLater
        // waits for the event loop, so code of the pane that is still running can finish.
        m_detailStack->removeWidget(m_detail);
        m_detail->deleteLater();
    }
    // The pane's grade keeps a copy of this callback and may call it after the view is gone.
    QPointer<AdminAssignmentsReviewView> self(this);
    m_detail = new AssignmentReviewDetail(*m_selected, m_session.token().value_or(QString()), [self] {
        if (self)
            Lumera::launch(self->load(), "review: reload after grading");
    });
    m_detailStack->addWidget(m_detail);
    m_detailStack->setCurrentWidget(m_detail);
}

} // namespace Homework
