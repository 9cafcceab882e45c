// Resident memory of the student window over many lesson openings, for
// bench/lesson-memory.sh:
//   lesson_memory_probe <url> [rounds]
// Signs the demo's student in to the school at <url>, shows the student
// window on her courses, opens the course with video lessons and then, for
// each round, opens a lesson with a video, waits until its video plays, and
// goes back. Prints one line of JSON: the resident size (VmRSS, KiB) after
// the first round and after the last, and after every tenth round.
#include "base/Config.h"
#include "base/Desktop.h"
#include "base/MallocTuning.h"
#include "platform/SecretStore.h"
#include "shell/AuthTokenStore.h"
#include "shell/Session.h"
#include "student/ClientView.h"
#include "student/LessonPlayerView.h"
#include "student/LessonRow.h"
#include "student/LessonsView.h"
#include "student/NavStack.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

template<typename F>
bool spin(F done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the event loop for a while (deferred deletes, late frames).
void idle(int ms)
{
    spin([] { return false; }, ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int probe(const QString &baseUrl, int rounds)
{
    Lumera::Config config;
    config.baseURL = baseUrl;
    config.schoolSlug = QStringLiteral("demo");
    Lumera::Config::set(config);
    AuthTokenStore::setStore(std::make_shared<Platform::MemorySecretStore>());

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

    QList<qint64> figures;
    for (int round = 1; round <= rounds; ++round) {
        stack->openLesson(withVideo.at((round - 1) % withVideo.size()), *session.token(), session.userId());
        auto *lesson = qobject_cast<Student::LessonPlayerView *>(stack->topPage());
        QMediaPlayer *player = lesson ? lesson->model()->player() : nullptr;
        if (!player
            || !spin([&] { return player->playbackState() == QMediaPlayer::PlayingState && player->position() > 300; },
                     60000)) {
            std::fprintf(stderr, "lesson_memory_probe: round %d: the video did not play\n", round);
            return 1;
        }
        stack->pop();
        idle(200);
        if (round == 1 || round % 10 == 0 || round == rounds)
            figures << round << residentKiB();
    }
    idle(1000);
    std::printf("{\"rounds\":%d,\"firstKiB\":%lld,\"lastKiB\":%lld,\"afterRounds\":[", rounds,
                static_cast<long long>(figures.value(1)), static_cast<long long>(residentKiB()));
    for (int i = 0; i + 1 < figures.size(); i += 2)
        std::printf("%s[%lld,%lld]", i ? "," : "", static_cast<long long>(figures[i]),
                    static_cast<long long>(figures[i + 1]));
    std::printf("]}\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toLocal8Bit());
    Lumera::tuneMalloc();
    QApplication app(argc, argv);
    Lumera::installQtTranslations(app);
    QApplication::setOrganizationName(QStringLiteral("LumeraBench"));
    QApplication::setApplicationName(QStringLiteral("lumera-lesson-memory"));
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: lesson_memory_probe <base url> [rounds]\n");
        return 2;
    }
    return probe(args.value(1), args.size() > 2 ? args.value(2).toInt() : 40);
}
