#pragma once

// What the walks over the two windows share, each walk giving only what it
// checks at a stop: waiting for a screen to finish loading and saving its
// picture, the names of its widgets, the demo student's work and her window
// with its pages, and the stops of the staff window (its sections, their
// sub-screens, the overlay pages and the sheets), in the order a walk asks
// for them.

#include "DemoProcess.h"
#include "TestSession.h"
#include "WalkRecords.h"

#include "nav/SectionRegistry.h"
#include "records/Assignment.h"
#include "records/Client.h"
#include "records/Student.h"
#include "robot/RobotLogic.h"
#include "student/ClientView.h"
#include "window/DashboardView.h"

#include <QDir>
#include <QSize>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <source_location>
#include <utility>

class LoginView;
class QWidget;
class Session;

namespace Comms {
class CommsCenterView;
struct CommsChannel;
}
namespace Payments {
class PaymentsView;
}
namespace Window {
class SheetHost;
}

namespace TestSupport {

// A walk against the demo school: the school started and made the server
// the client talks to, a session over it, and the folder the walk's pictures
// go to.
class DemoWalkTest : public ::testing::Test {
protected:
    explicit DemoWalkTest(const QString &pictures) : dir(pictures) {}
    void SetUp() override;
    QString token();

    QDir dir;
    TestSession ts;
    DemoProcess demo;
};

// ---- Names -----------------------------------------------------------------

// "Class#objectName" (the object name when it has one).
QString widgetName(const QWidget *w);
// widgetName() and the text it shows: a label's (its first 40 characters), a
// button's (its tooltip when it has no text), a field's placeholder.
QString describe(const QWidget *w);
// describe() of each widget from below `root` (from the window when null)
// down to `w`, joined by " > ".
QString widgetPath(const QWidget *w, const QWidget *root = nullptr);
// widgetName() of `w` after those of up to two named widgets (or the window)
// it sits in: where it is, short enough to read.
QString shortPath(const QWidget *w);
// The top-level windows other than `main` that are shown (a sheet in a
// window of its own), each as describe() and «its title».
QStringList windowsApart(const QWidget *main);
// A section's name in pictures and failures: "pulse", "inbox", ...
QString sectionCaseName(Window::Section section);
// An overlay page's: "client", "deal", "education".
QString overlayCaseName(Nav::Overlay overlay);

// ---- Loading and pictures ----------------------------------------------------

// A spinner turns somewhere in `screen`.
bool loading(const QWidget *screen);
// Waits until what `screen` loads has arrived: nothing under way and no
// spinner turning in it. False when a spinner still turned at the deadline.
bool settle(const QWidget *screen, std::source_location where = std::source_location::current());
// "<name>-<width>x<height>.png".
QString sizedFile(const QString &name, QSize size);
// Saves the picture of the window `screen` is in as `file` in `dir`.
void savePicture(const QWidget *screen, const QDir &dir, const QString &file);
// Once `screen` has settled: its window's picture saved as
// sizedFile(name, window size) in `dir`, and what `find` sees broken in it,
// each as "<name> at <w>×<h>: <fault>" (with "<name>: still loading" first
// when it never settled).
QStringList checkScreen(QWidget *screen, const QDir &dir, const QString &name,
                        const std::function<QStringList(QWidget *)> &find,
                        std::source_location where = std::source_location::current());

// ---- The sign-in screen --------------------------------------------------------

// The screen, then its reset sheet: asking for a code, taking the code and the
// new password (the code asked of the current service for `email`), and that
// step with its failure shown. `at` gets each stop's name ("sign-in",
// "sign-in-reset", "sign-in-reset-code", "sign-in-reset-failed") with the
// widget that shows it (the screen, or its sheet host); the sheet is closed
// again at the end. Fails the test (fatally) when a step cannot be reached.
void walkSignInScreen(LoginView &view, const QString &email,
                      const std::function<void(QWidget *, const QString &)> &at);

// ---- The student window ------------------------------------------------------

// Signs the demo student in and loads her dashboard until her courses are
// there. Fails the test (fatally) otherwise.
void signInStudent(Session &session);

// Which course of hers a walk opens.
enum class CourseChoice {
    first,        // the first course that has lessons
    longestTitle, // the course with lessons whose title is the longest (the first of them)
};

struct StudentWork {
    Models::ClientCourse course;   // as chosen
    Models::ClientLesson lesson;   // the course's first lesson
    Models::AssignmentTask task;   // her first homework task, course by course, lesson by lesson
    Models::ClientLesson videoLesson; // with `withVideo`: her first lesson with a video whose content loads
};

// Finds the student's course, lesson and homework task (and lesson with a
// video) in the demo school. Fails the test (fatally) when one is missing.
void findStudentWork(Session &session, CourseChoice choice, StudentWork &work, bool withVideo = false);

// The student window over `session`, at `size`, shown.
std::unique_ptr<Student::ClientView> shownStudentWindow(Session &session, QSize size);

struct StudentStop {
    enum Kind { section, lessons, lesson, answerSheet } kind = section;
    Student::CSection page{}; // for `section`: the page shown
};
// "student-<page>" (the page's symbol up to its first dot),
// "student-lessons", "student-lesson", "student-answer-sheet".
QString studentStopName(const StudentStop &stop);

// Every page of the student window in turn, then `course`'s lessons, `lesson`
// and the answer sheet of `task` over the window: `at` gets each stop with
// the widget that shows it (the window, or the sheet, closed afterwards).
// Fails the test (fatally) when the window has no course stack.
void walkStudentWindow(Student::ClientView &window, Session &session, const Models::ClientCourse &course,
                       const Models::ClientLesson &lesson, const Models::AssignmentTask &task,
                       const std::function<void(QWidget *, const StudentStop &)> &at);

// ---- The staff window ----------------------------------------------------------

// The stops of the staff window, one step at a time, in the order a walk
// calls them: each shows its screen and hands it to `at`, and closes again
// what it opened over the window (a channel page, an overlay page, a sheet).
// A screen the walk cannot reach (no such section view, no such record in
// the demo school) fails the test and is passed over.
class StaffWalk {
public:
    // An overlay page or sheet the window has not registered: passed over
    // (the walk covers what is registered), or a failure of the test.
    enum class Unregistered { skip, fail };
    enum class Channels { first, all };
    // How a payments page's own sheet is closed after its stop: by the
    // window, or by Escape (which must close it).
    enum class SheetClose { byTheWindow, byEscape };

    using Sheets = QList<std::pair<QString, Nav::SheetRequest>>;
    using OwnSheets = QList<std::pair<QString, std::function<void()>>>;
    using AtSheet = std::function<void(Window::SheetHost *, const QString &)>;

    explicit StaffWalk(Window::DashboardView &view, Unregistered unregistered = Unregistered::skip);

    // Each registered section, shown. Its view is left to be built as the
    // window builds it (DashboardView::sectionWidget() builds them all).
    void sections(const std::function<void(Window::Section)> &at);
    // Each tab of the robots' console; the first tab again afterwards.
    void robotTabs(const std::function<void(Robot::Tab)> &at);
    // The first homework report of the review list, chosen.
    void reportUnderReview(const std::function<void()> &at);
    // The lesson comment at `index` of the comments list, opened with its
    // thread (passed over when the list is shorter).
    void commentThread(qsizetype index, const std::function<void()> &at);
    // The inbox dialog `threadId`, opened with its composer.
    void dialog(const QString &threadId, const std::function<void()> &at);
    // The communications centre's first or every channel page, each closed
    // again after its stop.
    void channels(Channels which, const std::function<void(Comms::CommsCenterView &, const Comms::CommsChannel &)> &at);
    // The client card of `client`, the deal page of the walk's deal and the
    // education page of its student, each over its section and closed again.
    void overlays(const Models::AdminClient &client, const WalkRecords &records,
                  const std::function<void(Nav::Overlay)> &at);
    // Each named sheet of the window over the payments section, on the
    // window's sheet host, closed again after its stop.
    void sheets(const Sheets &sheets, const AtSheet &at);
    // Each of the payments page's own sheets, opened by its function, on the
    // window's sheet host; closed after its stop as `close` says.
    void ownSheets(const OwnSheets &sheets, SheetClose close, const AtSheet &at);

    // The payments section's view (null, and a failure, when there is none).
    Payments::PaymentsView *payments() const;

private:
    bool registered(bool has, const QString &what) const;
    // The sheet just opened, once what it set going has run: handed to `at`
    // when it is on the window's sheet host, a failure otherwise.
    void atSheet(const QString &name, const AtSheet &at);

    Window::DashboardView &m_view;
    Unregistered m_unregistered;
};

} // namespace TestSupport
