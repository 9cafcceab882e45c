// Resident memory of the student window over many lesson openings, for
// bench/lesson-memory.sh:
//   lesson_memory_probe <url> [rounds]
// Signs the demo's student in to the school at <url>, shows the student
// window on her courses, opens the course with video lessons and then, for
// each round, opens a lesson with a video, waits until its video plays, and
// goes back. Prints one line of JSON: the resident size (VmRSS, KiB) after
// the first round, at the end, and after every tenth round, and the growth
// per round from the tenth on (with LUMERA_MEMORY_VERBOSE set, each round's
// figure on stderr).
#include "AppStart.h"
#include "ProbeSupport.h"

#include "base/Config.h"
#include "shell/MediaLook.h"
#include "platform/SecretStore.h"
#include "shell/AuthTokenStore.h"
#include "shell/Session.h"
#include "student/ClientView.h"
#include "student/LessonPlayerView.h"
#include "student/LessonRow.h"
#include "student/LessonsView.h"
#include "student/NavStack.h"

#include <QApplication>
#include "platform/MediaPlayer.h"
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using Bench::spin;

qint64 residentKiB()
{
    return Bench::statusKiB("VmRSS:");
}

// Runs the event loop for a while (deferred deletes, late frames).
void idle(int ms)
{
    spin([] { return false; }, ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int probe(const QString &baseUrl, int rounds)
{
    Bench::useDemoSchool(baseUrl);

    Session session;
    auto login = session.login(QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student"));
    if (!spin([&] { return login.isReady(); }, 60000) || !session.isSignedIn()) {
        std::fprintf(stderr, "lesson_memory_probe: sign-in failed\n");
        return 1;
    }
    Student::ClientView window(&session);
    window.resize(1280, 800);
    window.show();
    if (!spin([&] { return !session.clientCourses().isEmpty(); }, 60000)) {
        std::fprintf(stderr, "lesson_memory_probe: no courses\n");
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
        std::fprintf(stderr, "lesson_memory_probe: the lesson list did not load\n");
        return 1;
    }
    QList<Models::ClientLesson> withVideo;
    for (Student::LessonRow *row : lessons->rows())
        if (!row->isLocked() && row->lesson().hasVideo)
            withVideo << row->lesson();
    if (withVideo.isEmpty()) {
        std::fprintf(stderr, "lesson_memory_probe: no open lesson with a video\n");
        return 1;
    }

    // The resident size after each round.
    QList<qint64> resident;
    for (int round = 1; round <= rounds; ++round) {
        stack->openLesson(withVideo.at((round - 1) % withVideo.size()), *session.token(), session.userId());
        auto *lesson = qobject_cast<Student::LessonPlayerView *>(stack->topPage());
        Platform::MediaPlayer *player = lesson ? lesson->model()->player() : nullptr;
        if (!player
            || !spin([&] { return player->state() == Platform::MediaPlayer::State::playing && player->position() > 300; },
                     60000)) {
            std::fprintf(stderr, "lesson_memory_probe: round %d: the video did not play\n", round);
            return 1;
        }
        stack->pop();
        idle(200);
        resident << residentKiB();
        if (qEnvironmentVariableIsSet("LUMERA_MEMORY_VERBOSE"))
            Bench::printResidentParts(qPrintable(QStringLiteral("round %1").arg(round)));
    }
    idle(1000);
    // The growth per round once the first openings have warmed everything up
    // (from the tenth round on, or the second in a short run): the
    // least-squares slope through the rounds' figures.
    const int from = rounds >= 20 ? 10 : std::min(2, rounds);
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int round = from; round <= rounds; ++round) {
        const double x = round, y = double(resident.at(round - 1));
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double slope = n > 1 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0;
    std::printf("{\"rounds\":%d,\"firstKiB\":%lld,\"lastKiB\":%lld,\"slopeFromRound\":%d,\"slopeKiB\":%.1f,"
                "\"afterRounds\":[",
                rounds, static_cast<long long>(resident.value(0)), static_cast<long long>(residentKiB()), from, slope);
    bool first = true;
    for (int round = 1; round <= rounds; ++round)
        if (round == 1 || round % 10 == 0 || round == rounds) {
            std::printf("%s[%d,%lld]", first ? "" : ",", round, static_cast<long long>(resident.at(round - 1)));
            first = false;
        }
    std::printf("]}\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Bench::FreshHome home;
    Bench::tuneAsTheApp(); // as the app starts
    QApplication app(argc, argv);
    Shell::installMediaLook(); // as the program does
    Bench::startAsTheApp(app, QStringLiteral("lumera-lesson-memory"));
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: lesson_memory_probe <base url> [rounds]\n");
        return 2;
    }
    return probe(args.value(1), args.size() > 2 ? args.value(2).toInt() : 40);
}
