// Lesson openings torn down every way a player goes, for bench/lesson-teardown.sh:
//   lesson_teardown_probe <url> <openings> [--seed=N] [--ca=<pem>]
// Signs the demo's student in to the school at <url> in the app's root (the
// sign-in screen, then the student window), opens the course with video
// lessons and, for each opening, clicks a lesson's row (three in four a
// lesson with a video, the others those without, some with an audio
// recording), waits a random 0–1.5 s from the moment its player has a source
// (while its HLS stream is still being fetched, or once it plays) — or, one
// video lesson in four, until the video has played to its end and a random
// 0–1 s more (she watched it through) — and tears it down, in turn:
//   leave    the back button;
//   next     back and at once the next lesson's row, in one go, so the next
//            lesson's player loads while the last one's goes down;
//   section  another section in the sidebar (the page and its stack go);
//   close    the window deleted (what closing it does at quit), a new one built;
//   signout  "Выйти", then signed in again.
// The last opening, a video lesson, is left playing and the program ends, as
// a quit does.
// With --quit-during-call it opens nothing: it sends sign-ins that fail (a
// wrong password), one to four at once, and quits 0–60 ms later, while they
// are in flight (over https: in their TLS handshakes), by the exit path of
// app/main.cpp; it prints "quit <calls>".
// Prints one line per opening ("<n> <kind> <lesson> playing|loading|ended|failed|none")
// and a last line of JSON with the counts. --ca=<pem> trusts that authority too (a web server in front of the school
// with a certificate of its own), as the machine's store would.
#include "AppStart.h"
#include "ProbeSupport.h"

#include "api/Api.h"
#include "api/Auth.h"
#include "base/Launch.h"
#include "shell/MediaLook.h"
#include "platform/MediaPlayer.h"
#include "root/RootView.h"
#include "shell/Session.h"
#include "student/ClientView.h"
#include "student/LessonPlayerView.h"
#include "student/LessonRow.h"
#include "student/LessonsView.h"
#include "student/NavStack.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QMap>
#include <QPointer>
#include <QRandomGenerator>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using Bench::spin;

constexpr int kWaitMs = 60000;
const QStringList kKinds{QStringLiteral("leave"), QStringLiteral("next"), QStringLiteral("section"),
                         QStringLiteral("close"), QStringLiteral("signout")};

class Probe {
public:
    explicit Probe(quint32 seed) : m_random(seed) {}

    int run(int openings)
    {
        if (!signIn())
            return 1;
        m_root = std::make_unique<RootView>(&m_session);
        m_root->resize(1280, 800);
        m_root->show();
        for (int n = 1; n <= openings; ++n) {
            if (!courseShown())
                return fail(n, "the course's lessons did not show");
            const bool last = n == openings;
            const Models::ClientLesson lesson = nextLesson(last);
            Platform::MediaPlayer *player = open(lesson);
            if (!player && lesson.hasVideo)
                return fail(n, "the lesson did not open");
            const QString kind = last ? QStringLiteral("quit") : kKinds.at((n - 1) % kKinds.size());
            const QString state = waitAndLook(player, lesson.hasVideo);
            std::printf("%d %s %s %s\n", n, qPrintable(kind), qPrintable(lesson.id), qPrintable(state));
            std::fflush(stdout);
            ++m_counts[kind][state];
            if (last)
                break;
            if (!tearDown(kind))
                return fail(n, "the teardown did not finish");
        }
        std::printf("{\"openings\":%d", openings);
        for (auto kind = m_counts.cbegin(); kind != m_counts.cend(); ++kind) {
            std::printf(",\"%s\":{", qPrintable(kind.key()));
            bool first = true;
            for (auto state = kind->cbegin(); state != kind->cend(); ++state) {
                std::printf("%s\"%s\":%d", first ? "" : ",", qPrintable(state.key()), state.value());
                first = false;
            }
            std::printf("}");
        }
        std::printf("}\n");
        std::fflush(stdout);
        // Ends with the lesson playing: the window goes with the program, as at quit.
        return 0;
    }

private:
    int fail(int n, const char *what)
    {
        std::fprintf(stderr, "lesson_teardown_probe: opening %d: %s\n", n, what);
        return 1;
    }

    bool signIn()
    {
        auto login = m_session.login(QStringLiteral("student@lumera.demo"), QStringLiteral("demo-student"));
        if (!spin([&] { return login.isReady(); }, kWaitMs) || !m_session.isSignedIn()) {
            std::fprintf(stderr, "lesson_teardown_probe: sign-in failed\n");
            return false;
        }
        return true;
    }

    Student::ClientView *window() const
    {
        return m_root ? qobject_cast<Student::ClientView *>(m_root->current()) : nullptr;
    }

    Student::LessonsView *lessonsPage() const
    {
        Student::ClientView *w = window();
        Student::NavStack *stack = w ? w->stack() : nullptr;
        return stack ? qobject_cast<Student::LessonsView *>(stack->topPage()) : nullptr;
    }

    // The student window on her courses with the pregnancy course's lessons
    // on top, every check done.
    bool courseShown()
    {
        if (!spin([&] { return window() != nullptr; }, kWaitMs))
            return false;
        Student::ClientView *w = window();
        if (!lessonsPage()) {
            if (!spin([&] { return !m_session.clientCourses().isEmpty(); }, kWaitMs))
                return false;
            w->setSection(Student::CSection::courses);
            for (const Models::ClientCourse &c : m_session.clientCourses())
                if (c.id == QLatin1String("c-pregnancy"))
                    w->stack()->openCourse(c);
        }
        Student::LessonsView *lessons = lessonsPage();
        if (!lessons
            || !spin([&] { return !lessons->showsSpinner() && lessons->model()->pendingChecks() == 0; }, kWaitMs))
            return false;
        if (m_withVideo.isEmpty()) {
            for (Student::LessonRow *row : lessons->rows())
                if (!row->isLocked())
                    (row->lesson().hasVideo ? m_withVideo : m_others) << row->lesson();
        }
        return !m_withVideo.isEmpty();
    }

    // Three in four a lesson with a video, in turn; the others in turn too.
    Models::ClientLesson nextLesson(bool video = false)
    {
        if (video || m_others.isEmpty() || m_random.bounded(4) != 0)
            return m_withVideo.at(m_videoTurn++ % m_withVideo.size());
        return m_others.at(m_otherTurn++ % m_others.size());
    }

    bool click(const QString &lessonId)
    {
        Student::LessonsView *lessons = lessonsPage();
        QPointer<Student::LessonRow> row;
        if (!lessons || !spin([&] { return !lessons->showsSpinner() && (row = lessons->row(lessonId)); }, kWaitMs))
            return false;
        if (auto *scroll = lessons->findChild<QScrollArea *>())
            scroll->ensureWidgetVisible(row, 0, 0);
        QTest::mouseClick(row, Qt::LeftButton);
        return true;
    }

    Student::LessonPlayerView *lessonPage() const
    {
        Student::ClientView *w = window();
        Student::NavStack *stack = w ? w->stack() : nullptr;
        return stack ? qobject_cast<Student::LessonPlayerView *>(stack->topPage()) : nullptr;
    }

    // Opens `lesson` by its row; its player once it has been given the
    // lesson's video (null for a lesson without one).
    Platform::MediaPlayer *open(const Models::ClientLesson &lesson)
    {
        if (!click(lesson.id) || !spin([&] { return lessonPage() != nullptr; }, kWaitMs))
            return nullptr;
        Student::LessonPlayerView *page = lessonPage();
        if (!lesson.hasVideo)
            return nullptr;
        Platform::MediaPlayer *player = nullptr;
        spin([&] {
            player = page->model()->player();
            return player && !player->source().isEmpty();
        },
             kWaitMs);
        return player && !player->source().isEmpty() ? player : nullptr;
    }

    // Waits a random 0–1.5 s (or, one video in four, until it has ended and
    // a random 0–1 s more) and says what the video did meanwhile.
    QString waitAndLook(QPointer<Platform::MediaPlayer> player, bool hasVideo)
    {
        if (hasVideo && player && m_random.bounded(4) == 0) {
            const bool ended = spin([&] { return !player || player->state() == Platform::MediaPlayer::State::ended; }, kWaitMs);
            spin([] { return false; }, int(m_random.bounded(1000)));
            if (ended && player)
                return QStringLiteral("ended");
        } else {
            spin([] { return false; }, int(m_random.bounded(1500)));
        }
        if (!hasVideo || !player)
            return QStringLiteral("none");
        if (player->state() == Platform::MediaPlayer::State::failed)
            return QStringLiteral("failed");
        return player->state() == Platform::MediaPlayer::State::playing && player->position() > 0
                   ? QStringLiteral("playing")
                   : QStringLiteral("loading");
    }

    bool tearDown(const QString &kind)
    {
        Student::ClientView *w = window();
        if (!w)
            return false;
        if (kind == QLatin1String("leave")) {
            w->stack()->pop();
        } else if (kind == QLatin1String("next")) {
            // Back and the next lesson at once: its row is clicked before the
            // page left has gone.
            w->stack()->pop();
            const Models::ClientLesson next = nextLesson();
            if (!click(next.id))
                return false;
            spin([&] { return lessonPage() != nullptr; }, kWaitMs);
            spin([] { return false; }, int(m_random.bounded(800)));
            w->stack()->pop();
        } else if (kind == QLatin1String("section")) {
            w->sidebar()->setCurrentRow(int(Student::allSections().indexOf(Student::CSection::messages)));
            spin([] { return false; }, 100);
            w->sidebar()->setCurrentRow(int(Student::allSections().indexOf(Student::CSection::courses)));
        } else if (kind == QLatin1String("close")) {
            m_root->hide();
            m_root.reset();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            m_root = std::make_unique<RootView>(&m_session);
            m_root->resize(1280, 800);
            m_root->show();
        } else if (kind == QLatin1String("signout")) {
            QPointer<QWidget> gone = w;
            w->signOutButton()->click();
            if (!spin([&] { return gone.isNull() && m_root->kind() == RootKind::SignIn; }, kWaitMs))
                return false;
            if (!signIn())
                return false;
        }
        // Deferred deletes run, and the next opening starts from a settled page.
        spin([] { return false; }, 50);
        return true;
    }

    QRandomGenerator m_random;
    Session m_session;
    std::unique_ptr<RootView> m_root;
    QList<Models::ClientLesson> m_withVideo;
    QList<Models::ClientLesson> m_others;
    int m_videoTurn = 0;
    int m_otherTurn = 0;
    QMap<QString, QMap<QString, int>> m_counts;
};

// A sign-in the school refuses; its failure is expected.
QCoro::Task<void> quietLogin()
{
    try {
        auto call = Api::login(QStringLiteral("student@lumera.demo"), QStringLiteral("not-her-password"));
        co_await std::move(call);
    } catch (const std::exception &) {
    }
}

} // namespace

int main(int argc, char **argv)
{
    Bench::FreshHome home;
    Bench::tuneAsTheApp(); // as the app starts
    QApplication app(argc, argv);
    Shell::installMediaLook(); // as the program does
    QStringList args = app.arguments();
    quint32 seed = QRandomGenerator::global()->generate();
    for (const QString &a : args) {
        if (a.startsWith(QLatin1String("--seed=")))
            seed = a.mid(7).toUInt();
        if (a.startsWith(QLatin1String("--ca="))) {
            const auto authority = QSslCertificate::fromPath(a.mid(5));
            if (authority.isEmpty()) {
                std::fprintf(stderr, "lesson_teardown_probe: no certificate in %s\n", qPrintable(a.mid(5)));
                return 2;
            }
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            conf.addCaCertificates(authority);
            QSslConfiguration::setDefaultConfiguration(conf);
            Platform::MediaPlayer::setCaFile(a.mid(5));
        }
    }
    args.erase(std::remove_if(args.begin(), args.end(), [](const QString &a) { return a.startsWith(QLatin1String("--")); }),
               args.end());
    Bench::startAsTheApp(app, QStringLiteral("lumera-lesson-teardown"));
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: lesson_teardown_probe <base url> <openings> [--seed=N] [--ca=<pem>]\n");
        return 2;
    }
    std::fprintf(stderr, "lesson_teardown_probe: seed %u\n", seed);
    Bench::useDemoSchool(args.at(1));
    int code = 0;
    if (app.arguments().contains(QStringLiteral("--quit-during-call"))) {
        QRandomGenerator random(seed);
        const int calls = 1 + int(random.bounded(4));
        for (int i = 0; i < calls; ++i)
            Lumera::launch(quietLogin(), "sign-in");
        QTimer::singleShot(int(random.bounded(61)), &app, &QCoreApplication::quit);
        QApplication::exec();
        std::printf("quit %d\n", calls);
        std::fflush(stdout);
    } else {
        Probe probe(seed);
        code = probe.run(args.at(2).toInt());
    }
    // Players of lessons torn down still going down as the program ends (the
    // last lesson's among them); the program waits for them as app/main.cpp does.
    std::fprintf(stderr, "lesson_teardown_probe: %d players going down at quit\n",
                 Platform::MediaPlayer::pendingTeardowns());
    Api::stopReceiving();
    Api::stopNetwork();
    if (!Platform::MediaPlayer::waitForTeardowns(3000))
        std::fprintf(stderr, "lesson_teardown_probe: a player did not go down within 3 s\n");
    return code;
}
