/*
 * Keeps a stack of pages in which the root stands bare and each pushed page is wrapped in an entry
 * with a back bar. Only the top entry is shown, so pushing hides the page below and popping shows
 * it again, which makes a lesson list stop and later reload.
 */
#include "student/NavStack.h"

#include "shell/Session.h"
#include "student/LessonPlayerView.h"
#include "student/VideoPane.h"
#include "student/LessonsView.h"
#include "ui/Buttons.h"
#include "ui/Style.h"

#include <QVBoxLayout>

namespace Student {

NavStack::NavStack(Session &session, QWidget *root, Outbox *outbox, QWidget *parent, PictureLender *pictures)
    : QStackedWidget(parent), m_session(session), m_outbox(outbox), m_pictures(pictures)
{
    addWidget(root);
}

QWidget *NavStack::topPage() const
{
    QWidget *entry = currentWidget();
    if (!entry || count() == 1)
        return entry;
    // Above the root the current widget is the wrapper, which carries its page in a property set
    // when it was pushed.
    return entry->property("page").value<QWidget *>();
}

void NavStack::openCourse(const Models::ClientCourse &course)
{
    auto *view = new LessonsView(course, m_session.token().value_or(QString()), m_session.userId());
    connect(view, &LessonsView::lessonChosen, this, [this, view](const Models::ClientLesson &lesson) {
        // The lesson gets the token and user id its list was opened with, not the session's
        // present ones.
        openLesson(lesson, view->model()->token(), view->model()->userId());
    });
    push(view, QStringLiteral("Назад"));
}

void NavStack::openLesson(const Models::ClientLesson &lesson, const QString &token, const QString &userId)
{
    push(new LessonPlayerView(lesson, token, userId, m_outbox, nullptr, m_pictures),
         QStringLiteral("Назад"));
}

void NavStack::push(QWidget *page, const QString &backTitle)
{
    auto *entry = new QWidget(this);
    auto *layout = new QVBoxLayout(entry);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *back = new Ui::IconButton(QStringLiteral("chevron.left"), entry);
    back->setText(backTitle);
    back->setTint(Ui::Style::brand());
    back->setAccessibleName(backTitle);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 0);
    bar->addWidget(back);
    bar->addStretch(1);
    layout->addLayout(bar);
    page->setParent(entry);
    layout->addWidget(page, 1);
    entry->setProperty("page", QVariant::fromValue<QWidget *>(page));
    connect(back, &QAbstractButton::clicked, this, &NavStack::pop);
    addWidget(entry);
    setCurrentWidget(entry);
}

void NavStack::pop()
{
    if (count() <= 1)
        return;
    QWidget *entry = widget(count() - 1);
    // The page below is shown before the top is removed: with three entries, index 1 becomes
    // current and the one at index 2 goes.
    setCurrentIndex(count() - 2);
    removeWidget(entry);
    entry->hide();
    // The click that leads here comes from a button inside this entry, so deleting it at once
    // would destroy the sender during its own signal.
    entry->deleteLater();
}

} // namespace Student
