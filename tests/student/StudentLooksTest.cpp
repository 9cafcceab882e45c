// The student's window in the kit's one look, against the demo school: on
// every section, in her chat and on lessons with comments, a video and a
// recording, no widget carries a style sheet of its own and the kit draws
// every button, field, text box, list and scroll bar.
#include "Await.h"
#include "DemoProcess.h"
#include "DemoSignIn.h"
#include "KitFaults.h"
#include "TestSession.h"

#include "student/ClientMessagesView.h"
#include "student/ClientView.h"
#include "student/LessonPlayerView.h"
#include "student/NavStack.h"
#include "student/VideoPane.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Student;

TEST(StudentLooks, EveryScreenOfTheStudentIsDrawnByTheKit)
{
    TestSession ts;
    DemoProcess demo;
    ASSERT_NO_FATAL_FAILURE(startDemo(demo));
    signInSession(ts.session(), QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student"));
    ClientView window(&ts.session());
    window.resize(1440, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, deadlineMs()));
    ASSERT_TRUE(spinUntil([&] { return !ts.session().clientCourses().isEmpty(); }));

    QStringList faults;
    const auto check = [&](const QString &where) {
        waitUntilIdle();
        for (const QString &fault : kitFaults(&window))
            faults << where + QStringLiteral(": ") + fault;
    };
    for (const CSection s : allSections()) {
        window.setSection(s);
        check(sectionTitle(s));
    }
    window.setSection(CSection::messages);
    auto *messages = qobject_cast<ClientMessagesView *>(window.page());
    ASSERT_NE(messages, nullptr);
    ASSERT_TRUE(spinUntil([&] { return messages->pane() && !messages->pane()->model()->loading(); }));
    check(QStringLiteral("chat"));

    // A lesson without a video, with comments and their answer buttons.
    Models::ClientLesson lesson{QStringLiteral("l-pregnancy-6"), QStringLiteral("Урок"), false, 6};
    window.setSection(CSection::courses);
    window.stack()->openLesson(lesson, *ts.session().token(), ts.session().userId());
    auto *player = qobject_cast<LessonPlayerView *>(window.stack()->topPage());
    ASSERT_NE(player, nullptr);
    QSignalSpy finished(player->model(), &LessonPlayerModel::runFinished);
    ASSERT_TRUE(spinUntil([&] { return finished.count() > 0; }));
    check(QStringLiteral("lesson"));
    window.stack()->pop();

    // A lesson with a video and a recording: their play and mute buttons.
    Models::ClientLesson withMedia{QStringLiteral("l-pregnancy-5"), QStringLiteral("Урок"), true, 5};
    window.stack()->openLesson(withMedia, *ts.session().token(), ts.session().userId());
    player = qobject_cast<LessonPlayerView *>(window.stack()->topPage());
    ASSERT_NE(player, nullptr);
    QSignalSpy mediaFinished(player->model(), &LessonPlayerModel::runFinished);
    ASSERT_TRUE(spinUntil([&] { return mediaFinished.count() > 0; }));
    ASSERT_TRUE(player->videoPane()->isVisible()) << player->errorText().toStdString();
    check(QStringLiteral("lesson with a video"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}
