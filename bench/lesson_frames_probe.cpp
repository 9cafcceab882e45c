// Lesson openings to be filmed, for bench/lesson-frames.sh:
//   lesson_frames_probe <url> <openings> <width>x<height> <go file>
// Signs the demo's student in to the school at <url>, shows the student window
// at the top left corner of the screen at the size given, opens the course
// with video lessons and then, for each opening, prints "ready <n> <lesson id>"
// on stdout, waits until <go file> appears (and removes it), clicks the
// lesson's row, keeps the lesson on screen for 2.2 s and goes back. The first
// opening is the first lesson with a video; the others go round the open
// lessons, those with a video first. The window runs on the platform of the
// environment (xcb under Xvfb, to be filmed there).
#include "AppStart.h"
#include "ProbeSupport.h"

#include "shell/MediaLook.h"
#include "shell/Session.h"
#include "student/ClientView.h"
#include "student/LessonPlayerView.h"
#include "student/LessonRow.h"
#include "student/LessonsView.h"
#include "student/NavStack.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <cstdio>

namespace {

using Bench::spin;

int probe(const QString &baseUrl, int openings, QSize size, const QString &goFile)
{
    Bench::useDemoSchool(baseUrl);
    Session session;
    auto login = session.login(QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student"));
    if (!spin([&] { return login.isReady(); }, 60000) || !session.isSignedIn()) {
        std::fprintf(stderr, "lesson_frames_probe: sign-in failed\n");
        return 1;
    }
    Student::ClientView window(&session);
    window.resize(size);
    window.move(0, 0);
    window.show();
    if (!spin([&] { return !session.clientCourses().isEmpty(); }, 60000)) {
        std::fprintf(stderr, "lesson_frames_probe: no courses\n");
        return 1;
    }
    window.setSection(Student::CSection::courses);
    Student::NavStack *stack = window.stack();
    for (const Models::ClientCourse &c : session.clientCourses())
        if (c.id == QLatin1String("c-pregnancy"))
            stack->openCourse(c);
    auto *lessons = qobject_cast<Student::LessonsView *>(stack->topPage());
    if (!lessons
        || !spin([&] { return !lessons->showsSpinner() && lessons->model()->pendingChecks() == 0; }, 60000)) {
        std::fprintf(stderr, "lesson_frames_probe: the lesson list did not load\n");
        return 1;
    }
    QStringList order;
    for (bool video : {true, false})
        for (Student::LessonRow *row : lessons->rows())
            if (!row->isLocked() && row->lesson().hasVideo == video)
                order << row->lesson().id;
    if (order.isEmpty()) {
        std::fprintf(stderr, "lesson_frames_probe: no open lesson\n");
        return 1;
    }
    spin([] { return false; }, 500);

    for (int n = 1; n <= openings; ++n) {
        const QString id = order.at((n - 1) % order.size());
        // The list builds its rows anew when it reloads (after a lesson
        // reported its completion): a row is looked up when it is used.
        if (Student::LessonRow *row = lessons->row(id))
            if (auto *scroll = lessons->findChild<QScrollArea *>())
                scroll->ensureWidgetVisible(row, 0, 0);
        spin([] { return false; }, 300);
        std::printf("ready %d %s\n", n, qPrintable(id));
        std::fflush(stdout);
        if (!spin([&] { return QFile::exists(goFile); }, 600000)) {
            std::fprintf(stderr, "lesson_frames_probe: no go\n");
            return 1;
        }
        QFile::remove(goFile);
        QPointer<Student::LessonRow> row;
        if (!spin([&] { return !lessons->showsSpinner() && (row = lessons->row(id)); }, 60000)) {
            std::fprintf(stderr, "lesson_frames_probe: opening %d: the lesson's row is gone\n", n);
            return 1;
        }
        QTest::mouseClick(row, Qt::LeftButton);
        spin([] { return false; }, 2200);
        if (!qobject_cast<Student::LessonPlayerView *>(stack->topPage())) {
            std::fprintf(stderr, "lesson_frames_probe: opening %d: no lesson on screen\n", n);
            return 1;
        }
        stack->pop();
        spin([] { return false; }, 600);
    }
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Bench::FreshHome home;
    Bench::tuneAsTheApp(); // as the app starts
    QApplication app(argc, argv);
    Shell::installMediaLook(); // as the program does
    Bench::startAsTheApp(app, QStringLiteral("lumera-lesson-frames"));
    const QStringList args = app.arguments();
    const QStringList size = args.value(3).split(u'x');
    if (args.size() < 5 || size.size() != 2) {
        std::fprintf(stderr, "usage: lesson_frames_probe <base url> <openings> <width>x<height> <go file>\n");
        return 2;
    }
    return probe(args.value(1), args.value(2).toInt(), QSize(size[0].toInt(), size[1].toInt()), args.value(4));
}
