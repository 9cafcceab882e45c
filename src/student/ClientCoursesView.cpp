/*
 * Shows the student's courses as a page of clickable rows. The session holds the course list and
 * the state of its load; render reads both anew on either of two session signals and picks one of
 * four pages in the stack: spinner, list, failure or no courses. The pages are known by index
 * alone, so the order in which the constructor adds them, the numbers in render and the cases in
 * shows must agree. A click on a row passes its course on through courseChosen.
 */
#include "student/ClientCoursesView.h"

#include "base/Launch.h"
#include "shell/Session.h"
#include "student/StudentLogic.h"
#include "ui/EmptyState.h"
#include "ui/SmallParts.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Student {

CourseRow::CourseRow(const Models::ClientCourse &course, QWidget *parent)
    : RoundedBox(12, Ui::Theme::surface(), Ui::Theme::quaternaryText(), parent), m_course(course)
{
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto *tile = new RoundedBox(10, Ui::Theme::withAlpha(Ui::Style::brand(), 0.12), QColor(), this);
    tile->setFixedSize(44, 44);
    auto *tileLayout = new QHBoxLayout(tile);
    tileLayout->addWidget(new SymbolLabel(QStringLiteral("graduationcap.fill"), 22, Ui::Style::brand(), tile), 0,
                          Qt::AlignCenter);
    row->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    QLabel *title = plainLabel(course.title, Ui::Theme::font(Ui::TextStyle::callout, QFont::DemiBold),
                                Ui::Theme::primaryText(), this);
    title->setWordWrap(true); // a long title wraps in a narrow window
    texts->addWidget(title);
    if (showsCourseBar(course)) {
        // Progress comes in percent and the bar takes a fraction: 45 becomes 0.45. Dividing by
        // 100.0 keeps the fraction even for a whole number.
        m_bar = new ProgressBar(course.progress / 100.0, 6, this);
        texts->addWidget(m_bar);
    }
    m_status = plainLabel(courseStatusLine(course), Ui::Theme::font(Ui::TextStyle::caption2), Ui::Theme::secondaryText(),
                          this);
    texts->addWidget(m_status);
    // The texts take the spare width, which keeps the chevron at the right edge.
    row->addLayout(texts, 1);
    row->addWidget(new SymbolLabel(QStringLiteral("chevron.right"), 14, Ui::Theme::tertiaryText(), this));
}

QString CourseRow::statusText() const
{
    return m_status->text();
}

void CourseRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the row that was pressed, even with the pointer elsewhere by then;
    // dragging off the row before letting go thus cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit chosen(m_course);
}

ClientCoursesView::ClientCoursesView(Session &session, QWidget *parent) : GradientPage(parent), m_session(session)
{
    auto *root = titledColumn(this, pageTitle(QStringLiteral("Мои курсы"), 28, this));

    m_body = new QStackedWidget(this);
    auto *spinnerPage = new QWidget(m_body);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addStretch(1);
    auto *spinner = new Ui::Spinner(24, spinnerPage);
    spinner->setRunning(true);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    spinnerLayout->addWidget(plainLabel(QStringLiteral("Загрузка курсов…"), Ui::Theme::font(Ui::TextStyle::body),
                                        Ui::Theme::secondaryText(), spinnerPage),
                             0, Qt::AlignHCenter);
    spinnerLayout->addStretch(1);
    m_body->addWidget(spinnerPage);

    auto *scroll = Ui::plainScrollArea(m_body);
    m_list = new QWidget(scroll);
    m_list->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_list);
    m_rowsLayout->setContentsMargins(16, 16, 16, 16);
    m_rowsLayout->setSpacing(10);
    // This stretch stays the last item and holds the rows at the top; render inserts in front of
    // it.
    m_rowsLayout->addStretch(1);
    scroll->setWidget(m_list);
    m_body->addWidget(scroll);

    auto *failed = new Ui::EmptyState(QStringLiteral("wifi.exclamationmark"), QStringLiteral("Курсы не загрузились"),
                                      m_body);
    failed->setMessage(QStringLiteral("Сервер отвечает медленно. Потяните обновить."));
    // The button only starts the load. The page changes when the session signals and render runs
    // again.
    failed->setAction(QStringLiteral("Повторить"), [this] { Lumera::launch(m_session.loadClientDashboard(), "student courses"); });
    m_body->addWidget(failed);
    auto *none = new Ui::EmptyState(QStringLiteral("graduationcap"), QStringLiteral("Курсов нет"), m_body);
    m_body->addWidget(none);
    root->addWidget(m_body, 1);

    connect(&m_session, &Session::clientCoursesChanged, this, &ClientCoursesView::render);
    connect(&m_session, &Session::loadingChanged, this, &ClientCoursesView::render);
    // The session may already hold courses or a failure, for which no further signal would come.
    render();
}

ClientCoursesView::Shows ClientCoursesView::shows() const
{
    // Read from the stack itself, so there is no second record of the page that could fall behind.
    switch (m_body->currentIndex()) {
    case 0: return Shows::spinner;
    case 1: return Shows::list;
    case 2: return Shows::failed;
    default: return Shows::none;
    }
}

void ClientCoursesView::render()
{
    const QList<Models::ClientCourse> &courses = m_session.clientCourses();
    for (QWidget *row : std::as_const(m_rows)) {
        m_rowsLayout->removeWidget(row);
        // deleteLater frees the row only back in the event loop, so it is hidden now to keep it
        // from lying over the new ones. Deleting at once could destroy a row still inside its own
        // mouse handler.
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    // The load's state matters only without courses; a list the session still holds stays on
    // screen during a reload or after a failed one.
    if (courses.isEmpty()) {
        // The failure only after a failed load; an empty answer is no courses.
        switch (m_session.clientCoursesAnswer()) {
        case Session::CoursesAnswer::failed:
            // While a retry runs, the spinner takes the place of the earlier failure.
            m_body->setCurrentIndex(m_session.loading() ? 0 : 2);
            break;
        case Session::CoursesAnswer::answered:
            m_body->setCurrentIndex(3);
            break;
        case Session::CoursesAnswer::none:
            // With no answer yet the spinner shows even if no load has started, so an empty list
            // is not taken for "no courses".
            m_body->setCurrentIndex(0);
            break;
        }
        return;
    }
    for (const Models::ClientCourse &course : courses) {
        auto *row = new CourseRow(course, m_list);
        connect(row, &CourseRow::chosen, this, &ClientCoursesView::courseChosen);
        // The last item is the stretch, so count() - 1 puts the row just before it: the first row
        // goes to 0, and with two rows in place the third goes to 2. This keeps the session's
        // order.
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row);
        m_rows.append(row);
    }
    m_body->setCurrentIndex(1);
}

} // namespace Student
