/*
 * Presents a course's lessons as a stack of four pages: spinner, empty panel, failure panel and
 * scrolled rows. Showing the view starts the model and hiding it stops it; the model's signals
 * then pick the page and rebuild or restyle the rows. Rows live both in the layout, which gives
 * their order, and in a hash by lesson id, which lets an access answer find its row.
 */
#include "student/LessonsView.h"

#include "student/LessonRow.h"
#include "student/StudentLogic.h"
#include "ui/EmptyState.h"
#include "ui/SmallParts.h"
#include "ui/Spinner.h"
#include "ui/Theme.h"

#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Student {

LessonsView::LessonsView(const Models::ClientCourse &course, const QString &token, const QString &userId,
                         QWidget *parent)
    : GradientPage(parent), m_model(new LessonsModel(course, token, userId, this))
{
    QLabel *title = pageTitle(course.title, 22, this);
    title->setWordWrap(true);
    auto *root = titledColumn(this, title);

    m_body = new QStackedWidget(this);
    auto *spinnerPage = new QWidget(m_body);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    m_spinner = new Ui::Spinner(24, spinnerPage);
    m_spinner->setRunning(true);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    // This page must be added first: index 0 stands for the spinner in the code below.
    m_body->addWidget(spinnerPage);

    m_empty = new Ui::EmptyState(QStringLiteral("book"), QStringLiteral("Уроков нет"), m_body);
    m_empty->setMessage(QStringLiteral("В этом курсе пока нет уроков."));
    m_body->addWidget(m_empty);
    m_failed = new Ui::EmptyState(QStringLiteral("exclamationmark.triangle"), QStringLiteral("Уроки не загрузились"), m_body);
    m_failed->setAction(QStringLiteral("Повторить"), [this] { m_model->start(); });
    m_body->addWidget(m_failed);

    auto *scroll = Ui::plainScrollArea(m_body);
    m_scroll = scroll;
    m_list = new QWidget(scroll);
    m_list->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_list);
    m_rowsLayout->setContentsMargins(16, 16, 16, 16);
    m_rowsLayout->setSpacing(8);
    // The stretch stays the last item and keeps a short list at the top.
    m_rowsLayout->addStretch(1);
    scroll->setWidget(m_list);
    m_body->addWidget(scroll);
    root->addWidget(m_body, 1);

    connect(m_model, &LessonsModel::lessonsChanged, this, &LessonsView::renderLessons);
    connect(m_model, &LessonsModel::accessChanged, this, &LessonsView::renderAccess);
    renderLessons();
}

QList<LessonRow *> LessonsView::rows() const
{
    // Read from the layout because the hash has no order; the closing stretch has no widget and is
    // skipped.
    QList<LessonRow *> out;
    for (int i = 0; i < m_rowsLayout->count(); ++i)
        if (auto *row = qobject_cast<LessonRow *>(m_rowsLayout->itemAt(i)->widget()))
            out.append(row);
    return out;
}

bool LessonsView::showsSpinner() const
{
    return m_body->currentIndex() == 0;
}

bool LessonsView::showsEmptyPanel() const
{
    return m_body->currentWidget() == m_empty;
}

bool LessonsView::showsFailure() const
{
    return m_body->currentWidget() == m_failed;
}

void LessonsView::showEvent(QShowEvent *event)
{
    GradientPage::showEvent(event);
    // Spontaneous events come from the window system, as when a minimised window is restored, and
    // do not reload the list.
    if (!event->spontaneous())
        m_model->start();
}

void LessonsView::hideEvent(QHideEvent *event)
{
    GradientPage::hideEvent(event);
    if (!event->spontaneous())
        m_model->stop();
}

void LessonsView::renderLessons()
{
    // The old rows are kept behind the spinner, so that a failed reload can bring them back.
    if (m_model->loading()) {
        m_body->setCurrentIndex(0);
        return;
    }
    if (m_model->failure()) {
        m_failed->setMessage(*m_model->failure());
        // The failure panel appears only when there are no rows to return to.
        m_body->setCurrentWidget(m_rows.isEmpty() ? static_cast<QWidget *>(m_failed) : m_scroll);
        return;
    }
    for (LessonRow *row : std::as_const(m_rows)) {
        m_rowsLayout->removeWidget(row);
        // Deletion waits for the event loop, so the row is hidden at once.
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    const QList<Models::ClientLesson> &lessons = m_model->lessons();
    if (lessons.isEmpty()) {
        m_body->setCurrentWidget(m_empty);
        return;
    }
    int number = 0;
    for (const Models::ClientLesson &lesson : lessons) {
        auto *row = new LessonRow(++number, lesson, m_list);
        // Inserts ahead of the stretch: with the stretch alone the count is 1 and the row goes to
        // index 0, the next one to index 1.
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row);
        m_rows.insert(lesson.id, row);
        connect(row, &LessonRow::chosen, this, &LessonsView::lessonChosen);
        // Access answers outlast a reload, so a new row starts with the last known state instead
        // of waiting for its check.
        renderAccess(lesson.id);
    }
    m_body->setCurrentWidget(m_scroll);
}

void LessonsView::renderAccess(const QString &lessonId)
{
    LessonRow *row = m_rows.value(lessonId);
    // An answer may concern a lesson that has no row.
    if (!row)
        return;
    const auto it = m_model->access().constFind(lessonId);
    const bool locked = m_model->isLocked(lessonId);
    // The iterator is dereferenced only for a locked lesson; one without an answer may have no
    // entry to point to.
    row->setLocked(locked, locked ? lockedLabel(*it) : QString());
}

} // namespace Student
