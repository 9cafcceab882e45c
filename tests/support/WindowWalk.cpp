/*
 * Takes the sign-in screen, the student window and the staff window from stop to stop and hands
 * each stop to a callback, which decides what to check or picture there. For a student,
 * signInStudent() loads the courses, findStudentWork() picks a course, lesson and task from them,
 * and walkStudentWindow() opens those picks. checkScreen() serves such callbacks: it waits for the
 * screen to settle, saves its picture and returns the faults found as text. The StaffWalk walks
 * share one window and each chooses the section it needs before acting, so they don't depend on
 * each other's order. A fatal assertion leaves only the function it stands in, so callers of the
 * void helpers have to check for it themselves.
 */
#include "WindowWalk.h"

#include "Await.h"
#include "DemoSignIn.h"

#include "api/AssignmentsApi.h"
#include "api/LessonContent.h"
#include "api/StudentLearning.h"
#include "comments/CommentsInboxView.h"
#include "comms/CommsCenterView.h"
#include "comms/CommsModels.h"
#include "homework/AssignmentsView.h"
#include "payments/PaymentsView.h"
#include "robot/RobotStore.h"
#include "root/LoginView.h"
#include "root/PasswordResetView.h"
#include "shell/LoginModel.h"
#include "robot/RobotView.h"
#include "shell/Session.h"
#include "student/AssignmentSheet.h"
#include "student/HomeworkLogic.h"
#include "student/NavStack.h"
#include "ui/Spinner.h"
#include "window/Overlays.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace TestSupport {

using Window::Section;

void DemoWalkTest::SetUp()
{
    // Creates the directory itself with any missing parents; one that exists already is no
    // failure.
    ASSERT_TRUE(dir.mkpath(QStringLiteral("."))) << dir.path().toStdString();
    // A fatal failure inside startDemo() would only return from startDemo(); the wrapper ends
    // SetUp() as well, and the test body is then not run.
    ASSERT_NO_FATAL_FAILURE(startDemo(demo));
}

// Empty while the session has no token.
QString DemoWalkTest::token()
{
    return ts.session().token().value_or(QString());
}

// The class name from the meta-object, then the object name if there is one: a line edit named
// codeField gives "QLineEdit#codeField".
QString widgetName(const QWidget *w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += QLatin1Char('#') + w->objectName();
    return name;
}

// Adds to widgetName() what a person would recognise the widget by: a label's text, a button's
// caption or a field's placeholder.
QString describe(const QWidget *w)
{
    QString name = widgetName(w);
    // Cut to 40 characters, so that a long paragraph doesn't swamp a fault's line.
    if (const auto *label = qobject_cast<const QLabel *>(w))
        name += QStringLiteral(" «%1»").arg(label->text().left(40));
    // An icon button has no text, so its tooltip stands in.
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        name += QStringLiteral(" «%1»").arg(button->text().isEmpty() ? button->toolTip() : button->text());
    if (const auto *field = qobject_cast<const QLineEdit *>(w))
        name += QStringLiteral(" «%1»").arg(field->placeholderText());
    return name;
}

// Runs from the ancestor just below root down to the widget; root itself is left out. With a null
// root, or one that is no ancestor, the path goes up to the topmost parent.
QString widgetPath(const QWidget *w, const QWidget *root)
{
    QStringList parts;
    for (const QWidget *p = w; p && p != root; p = p->parentWidget())
        parts.prepend(describe(p));
    return parts.join(QStringLiteral(" > "));
}

// At most three names: the widget and its two nearest ancestors that are windows or have an object
// name. Anonymous containers between them are skipped, so neighbours in the result need not be
// parent and child.
QString shortPath(const QWidget *w)
{
    QStringList parts{widgetName(w)};
    for (const QWidget *p = w->parentWidget(); p && parts.size() < 3; p = p->parentWidget())
        if (!p->objectName().isEmpty() || p->isWindow())
            parts.prepend(widgetName(p));
    return parts.join(QStringLiteral(" > "));
}

// The visible top-level widgets other than main, such as a dialog that opened as a window of its
// own. Hidden ones are passed over, since Qt lists those too.
QStringList windowsApart(const QWidget *main)
{
    QStringList shown;
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible())
            shown << describe(w) + QStringLiteral(" «") + w->windowTitle() + QStringLiteral("»");
    return shown;
}

QString sectionCaseName(Section section)
{
    static const char *const names[] = {"pulse",    "inbox",    "comms",    "individual",  "comments", "sales",
                                        "deals",    "payments", "learning", "assignments", "courses",  "clients",
                                        "funnel",   "robots",   "atlas",    "more"};
    // Catches a section added without a name, but not a wrong order: the names must stand in the
    // order of the enumerators, because the value is the index.
    static_assert(std::size(names) == std::size(Window::allSections));
    return QLatin1String(names[static_cast<int>(section)]);
}

QString overlayCaseName(Nav::Overlay overlay)
{
    switch (overlay) {
    case Nav::Overlay::client: return QStringLiteral("client");
    case Nav::Overlay::deal: return QStringLiteral("deal");
    case Nav::Overlay::education: return QStringLiteral("education");
    }
    // Reached only by an overlay with no case above; its number still gives a usable name.
    return QString::number(int(overlay));
}

// isVisible() is false inside a hidden parent, so a spinner turning on a page that isn't showing
// doesn't count.
bool loading(const QWidget *screen)
{
    for (const Ui::Spinner *spinner : screen->findChildren<Ui::Spinner *>())
        if (spinner->isVisible() && spinner->isAnimating())
            return true;
    return false;
}

// False when a spinner was still turning as spinUntil() gave up. The idle wait is repeated after
// the spinners stop, because the content that replaces them can bring work of its own.
bool settle(const QWidget *screen, std::source_location where)
{
    waitUntilIdle(where);
    const bool settled = spinUntil([screen] { return !loading(screen); }, where);
    waitUntilIdle(where);
    return settled;
}

// "pulse" at 1280 by 800 gives "pulse-1280x800.png".
QString sizedFile(const QString &name, QSize size)
{
    return QStringLiteral("%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height());
}

// Grabs the whole window even when screen is a sheet or another part of it. A failed save is
// recorded without ending the walk.
void savePicture(const QWidget *screen, const QDir &dir, const QString &file)
{
    EXPECT_TRUE(screen->window()->grab().save(dir.filePath(file))) << dir.filePath(file).toStdString();
}

// A screen that never settles is still pictured and searched, so its "still loading" line comes
// first and the faults from find follow. Each of those carries the window's size, as in "pulse at
// 1280×800: ...".
QStringList checkScreen(QWidget *screen, const QDir &dir, const QString &name,
                        const std::function<QStringList(QWidget *)> &find, std::source_location where)
{
    QStringList faults;
    if (!settle(screen, where))
        faults << QStringLiteral("%1: still loading").arg(name);
    const QSize size = screen->window()->size();
    savePicture(screen, dir, sizedFile(name, size));
    for (const QString &fault : find(screen))
        faults << QStringLiteral("%1 at %2×%3: %4").arg(name).arg(size.width()).arg(size.height()).arg(fault);
    return faults;
}

// ---- The sign-in screen --------------------------------------------------------

void walkSignInScreen(LoginView &view, const QString &email, const std::function<void(QWidget *, const QString &)> &at)
{
    // The plain screen has to be visited first, before the reset sheet covers it.
    at(&view, QStringLiteral("sign-in"));
    view.openReset();
    PasswordResetView *sheet = view.resetSheet();
    ASSERT_TRUE(sheet) << "the reset sheet does not open";
    waitUntilIdle();
    at(view.sheetHost(), QStringLiteral("sign-in-reset"));

    const auto field = [sheet](const char *name) { return sheet->findChild<QLineEdit *>(QLatin1String(name)); };
    auto *emailField = field("resetEmailField");
    auto *send = sheet->findChild<QPushButton *>(QStringLiteral("sendButton"));
    ASSERT_TRUE(emailField && send);
    // keyClicks() adds to what the field already holds, so an address filled in beforehand must go
    // first.
    emailField->clear();
    QTest::keyClicks(emailField, email);
    // A click on a disabled button does nothing; checking here names the cause instead of letting
    // the wait below run out.
    ASSERT_TRUE(send->isEnabled()) << "no code can be asked for " << email.toStdString();
    QTest::mouseClick(send, Qt::LeftButton);
    // Both conditions are needed: the code has been sent, and the model is ready for the next
    // step.
    ASSERT_TRUE(spinUntil([sheet] { return sheet->model()->sent() && !sheet->model()->busy(); }))
        << "no code was sent to " << email.toStdString();
    waitUntilIdle();
    at(view.sheetHost(), QStringLiteral("sign-in-reset-code"));

    // Passwords that differ: the sheet says so above its buttons.
    QTest::keyClicks(field("codeField"), QStringLiteral("123456"));
    QTest::keyClicks(field("newPasswordField"), QStringLiteral("secret1"));
    QTest::keyClicks(field("confirmPasswordField"), QStringLiteral("secret2"));
    QTest::keyClick(field("confirmPasswordField"), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([sheet] { return sheet->model()->error().has_value() && !sheet->model()->busy(); }))
        << "the sheet shows no failure";
    waitUntilIdle();
    at(view.sheetHost(), QStringLiteral("sign-in-reset-failed"));

    // The sheet may be destroyed from here on, so the check below asks the view and leaves the
    // local pointer alone.
    sheet->reject();
    waitUntilIdle();
    EXPECT_FALSE(view.resetSheet()) << "the reset sheet stays open";
}

// ---- The student window ------------------------------------------------------

void signInStudent(Session &session)
{
    ASSERT_NO_FATAL_FAILURE(
        signInSession(session, QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student")));
    const auto dashboard = await(session.loadClientDashboard());
    ASSERT_TRUE(dashboard.ok()) << dashboard.errorText.toStdString();
    // The session's own course list is what findStudentWork() goes through, so it is waited for
    // besides the reply.
    ASSERT_TRUE(spinUntil([&] { return !session.clientCourses().isEmpty(); })) << "the demo student has no course";
}

// The course with its lesson, the task and the video lesson are chosen independently and may come
// from different courses. Nothing is written to work until all the required ones are found.
void findStudentWork(Session &session, CourseChoice choice, StudentWork &work, bool withVideo)
{
    const QString token = session.token().value_or(QString());
    std::optional<Models::ClientCourse> course;
    std::optional<Models::ClientLesson> lesson;
    std::optional<Models::AssignmentTask> task;
    std::optional<Models::ClientLesson> videoLesson;
    for (const auto &c : session.clientCourses()) {
        const auto lessons = await(Api::courseLessons(c.id, token));
        ASSERT_TRUE(lessons.ok()) << c.title.toStdString() << ": " << lessons.errorText.toStdString();
        for (const auto &l : *lessons.value) {
            // The first course with lessons is taken, then replaced only by a strictly longer
            // title. With titles of 5 and 9 characters the second course wins together with its
            // first lesson; its later lessons don't replace that one, since 9 is not greater than
            // 9. A course without lessons is never chosen.
            const bool better = choice == CourseChoice::longestTitle && course && c.title.size() > course->title.size();
            if (!course || better) {
                course = c;
                lesson = l;
            }
            // The detail is requested only for lessons marked as having a video, and no longer
            // once one has loaded. A lesson whose detail fails is passed over.
            if (withVideo && !videoLesson && l.hasVideo && await(Api::lessonDetail(l.id, token)).ok())
                videoLesson = l;
            // The search for a task is over, but the loop goes on for the course and the video.
            if (task)
                continue;
            const auto links = await(AssignmentsApi::lessonTasks(l.id, token));
            ASSERT_TRUE(links.ok()) << l.title.toStdString() << ": " << links.errorText.toStdString();
            const QList<Models::AssignmentTask> tasks = Student::Homework::cardTasks(*links.value);
            if (!tasks.isEmpty())
                task = tasks.first();
        }
    }
    ASSERT_TRUE(course && lesson) << "no course of the demo student has lessons";
    ASSERT_TRUE(task) << "no lesson of the demo student has a homework task";
    ASSERT_TRUE(!withVideo || videoLesson) << "no lesson of the demo student has a video that loads";
    work.course = *course;
    work.lesson = *lesson;
    work.task = *task;
    // Without a video asked for, work.videoLesson keeps its earlier value.
    if (videoLesson)
        work.videoLesson = *videoLesson;
}

// The caller owns the window. It is returned as soon as it is shown, without waiting for its
// content.
std::unique_ptr<Student::ClientView> shownStudentWindow(Session &session, QSize size)
{
    auto window = std::make_unique<Student::ClientView>(&session);
    window->resize(size);
    window->show();
    return window;
}

QString studentStopName(const StudentStop &stop)
{
    switch (stop.kind) {
    case StudentStop::section:
        // Only the part before the first dot is used: a symbol "book.fill" would give
        // "student-book". Sections whose symbols begin alike would share a name.
        return QStringLiteral("student-%1").arg(Student::sectionSymbol(stop.page).section(QLatin1Char('.'), 0, 0));
    case StudentStop::lessons: return QStringLiteral("student-lessons");
    case StudentStop::lesson: return QStringLiteral("student-lesson");
    case StudentStop::answerSheet: return QStringLiteral("student-answer-sheet");
    }
    return QString();
}

void walkStudentWindow(Student::ClientView &window, Session &session, const Models::ClientCourse &course,
                       const Models::ClientLesson &lesson, const Models::AssignmentTask &task,
                       const std::function<void(QWidget *, const StudentStop &)> &at)
{
    const QString token = session.token().value_or(QString());
    for (Student::CSection s : Student::allSections()) {
        window.setSection(s);
        at(&window, {StudentStop::section, s});
    }
    // The loop ends on whichever section is last, while the course and lesson are opened on the
    // stack of the courses section.
    window.setSection(Student::CSection::courses);
    ASSERT_TRUE(window.stack()) << "the student window has no course stack";
    window.stack()->openCourse(course);
    at(&window, {StudentStop::lessons});
    window.stack()->openLesson(lesson, token, session.userId());
    at(&window, {StudentStop::lesson});

    auto *sheet = new Student::AssignmentSheet(task, token, {}, &window);
    // close() below also deletes the sheet, so the pointer must not be used after it.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, where exec() would block the walk until the sheet closed.
    sheet->open();
    waitUntilIdle();
    at(sheet, {StudentStop::answerSheet});
    sheet->close();
    waitUntilIdle();
}

// ---- The staff window ----------------------------------------------------------

StaffWalk::StaffWalk(Window::DashboardView &view, Unregistered unregistered)
    : m_view(view), m_unregistered(unregistered)
{
}

// Returns has unchanged, so callers can skip on it; whether a gap also fails the test depends on
// the mode given to the constructor.
bool StaffWalk::registered(bool has, const QString &what) const
{
    if (!has && m_unregistered == Unregistered::fail)
        ADD_FAILURE() << what.toStdString() << " is not registered with the window";
    return has;
}

void StaffWalk::sections(const std::function<void(Section)> &at)
{
    const Nav::SectionRegistry &registry = Nav::SectionRegistry::shared();
    for (Section s : Window::allSections) {
        m_view.setSection(s);
        // The window is switched to an unregistered section too, but the callback isn't called for
        // it.
        if (!registry.hasSection(s))
            continue;
        at(s);
    }
}

void StaffWalk::robotTabs(const std::function<void(Robot::Tab)> &at)
{
    m_view.setSection(Section::robots);
    // Null when the section has no widget or one of another class.
    auto *robots = qobject_cast<Robot::RobotView *>(m_view.sectionWidget(Section::robots));
    if (!robots) {
        ADD_FAILURE() << "no robots section";
        return;
    }
    for (Robot::Tab tab : Robot::allTabs) {
        robots->store().setTab(tab);
        at(tab);
    }
    // The chosen tab stays in the store, so the first one is put back for whoever opens the
    // section next.
    robots->store().setTab(Robot::allTabs[0]);
}

void StaffWalk::reportUnderReview(const std::function<void()> &at)
{
    m_view.setSection(Section::assignments);
    auto *review = qobject_cast<Homework::AdminAssignmentsReviewView *>(m_view.sectionWidget(Section::assignments));
    if (!review) {
        ADD_FAILURE() << "no assignments section";
        return;
    }
    // The failure is recorded without returning; the check below then keeps first() off an empty
    // list.
    EXPECT_TRUE(spinUntil([&] { return !review->loading() && !review->filtered().isEmpty(); }))
        << "the review list stays empty";
    if (review->filtered().isEmpty())
        return;
    review->select(review->filtered().first().id);
    at();
}

void StaffWalk::commentThread(qsizetype index, const std::function<void()> &at)
{
    m_view.setSection(Section::comments);
    auto *comments = qobject_cast<Comments::CommentsInboxView *>(m_view.sectionWidget(Section::comments));
    if (!comments) {
        ADD_FAILURE() << "no comments section";
        return;
    }
    EXPECT_TRUE(spinUntil([&] { return !comments->filtered().isEmpty(); })) << "the comments list stays empty";
    // index counts from 0. A list that has comments but too few is skipped without a failure: with
    // two comments, index 2 visits nothing.
    if (comments->filtered().size() <= index)
        return;
    comments->setSelectedId(comments->filtered().at(index).id);
    at();
}

void StaffWalk::dialog(const QString &threadId, const std::function<void()> &at)
{
    m_view.setSection(Section::inbox);
    m_view.navigator().openThread(threadId);
    at();
}

void StaffWalk::channels(Channels which,
                         const std::function<void(Comms::CommsCenterView &, const Comms::CommsChannel &)> &at)
{
    m_view.setSection(Section::comms);
    auto *comms = qobject_cast<Comms::CommsCenterView *>(m_view.sectionWidget(Section::comms));
    if (!comms) {
        ADD_FAILURE() << "no communications section";
        return;
    }
    EXPECT_TRUE(spinUntil([&] { return comms->model().data().has_value(); })) << "the channels never arrived";
    if (!comms->model().data() || comms->model().data()->channels.isEmpty()) {
        ADD_FAILURE() << "the demo school has no channel";
        return;
    }
    // A list of its own, so the loop stays valid if opening or leaving a channel changes the
    // model's data.
    QList<Comms::CommsChannel> channels = comms->model().data()->channels;
    // The list is known not to be empty here, so this only ever shortens it.
    if (which == Channels::first)
        channels.resize(1);
    for (const Comms::CommsChannel &channel : channels) {
        comms->model().openChannel(channel);
        at(*comms, channel);
        comms->model().back();
        waitUntilIdle();
    }
}

// Each overlay is opened over a section and left with back() before the next one, so none is
// visited on top of another.
void StaffWalk::overlays(const Models::AdminClient &client, const WalkRecords &records,
                         const std::function<void(Nav::Overlay)> &at)
{
    const Nav::SectionRegistry &registry = Nav::SectionRegistry::shared();
    m_view.setSection(Section::clients);
    if (registered(registry.hasOverlay(Nav::Overlay::client), QStringLiteral("the client card"))) {
        m_view.openClient(client);
        at(Nav::Overlay::client);
        m_view.back();
    }
    if (registered(registry.hasOverlay(Nav::Overlay::deal), QStringLiteral("the deal page"))) {
        m_view.setSection(Section::deals);
        m_view.openDeal(records.dealId);
        at(Nav::Overlay::deal);
        m_view.back();
    }
    if (registered(registry.hasOverlay(Nav::Overlay::education), QStringLiteral("the education page"))) {
        m_view.setSection(Section::learning);
        m_view.openEducation(records.student);
        at(Nav::Overlay::education);
        m_view.back();
    }
}

void StaffWalk::sheets(const Sheets &sheets, const AtSheet &at)
{
    const Nav::SectionRegistry &registry = Nav::SectionRegistry::shared();
    m_view.setSection(Section::payments);
    for (const auto &[name, request] : sheets) {
        if (!registered(registry.hasSheet(request.kind), name))
            continue;
        m_view.showSheet(request);
        atSheet(name, at);
        // Closed and settled before the next request, so that each sheet is met alone.
        m_view.closeSheet();
        waitUntilIdle();
    }
}

// For sheets opened by a function of the caller instead of a request to the window.
void StaffWalk::ownSheets(const OwnSheets &sheets, SheetClose close, const AtSheet &at)
{
    m_view.setSection(Section::payments);
    for (const auto &[name, open] : sheets) {
        open();
        atSheet(name, at);
        if (close == SheetClose::byEscape) {
            // The key goes where a real one would, to the focused widget, or to the window when
            // nothing has focus.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &m_view, Qt::Key_Escape);
            waitUntilIdle();
            EXPECT_FALSE(m_view.sheetHost()->isVisible()) << "Escape leaves " << name.toStdString() << " open";
        } else {
            m_view.closeSheet();
            waitUntilIdle();
        }
    }
}

// Calls at only when the sheet really is on the window's host. Otherwise the failure lists the
// other visible windows, which shows whether it opened as one of them.
void StaffWalk::atSheet(const QString &name, const AtSheet &at)
{
    waitUntilIdle();
    Window::SheetHost *host = m_view.sheetHost();
    EXPECT_TRUE(host->isVisible()) << name.toStdString() << " is not on the window's sheet host; shown apart: "
                                   << windowsApart(&m_view).join(QStringLiteral(", ")).toStdString();
    if (host->isVisible())
        at(host, name);
}

// Doesn't switch sections. A missing view is recorded as a failure and returned as null, which the
// caller has to check.
Payments::PaymentsView *StaffWalk::payments() const
{
    auto *view = qobject_cast<Payments::PaymentsView *>(m_view.sectionWidget(Section::payments));
    if (!view)
        ADD_FAILURE() << "no payments section";
    return view;
}

} // namespace TestSupport
