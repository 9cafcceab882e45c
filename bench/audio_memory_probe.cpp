// What audio players cost while nothing plays, for bench/audio-memory.sh:
//   audio_memory_probe <demo url> column <blocks>
//   audio_memory_probe <demo url> voices <messages>
//   audio_memory_probe <demo url> lesson <blocks>
//   audio_memory_probe <demo url> lessons <blocks> <openings>
//   audio_memory_probe <demo url> first <folder>
// Each prints one line of JSON with the process's threads and resident size
// (VmRSS, KiB) before and after:
//   column   a window with a column of audio blocks (each its own recording
//            on the demo school), once every block shows its length
//   voices   a column of voice messages, each played to its end
//   lesson   the student's lesson page with that many audio blocks (and a
//            paragraph), shown until every block shows its length
//   lessons  such lessons, each with recordings of its own, opened one after
//            another (each shown until its lengths show, then closed); the
//            figure after each opening, and the growth per opening from the
//            sixth on (least squares)
// "Before" is the same window without the players (for `lesson`, a lesson
// page with the paragraph alone), once with nothing of the media engine in
// the process ("bare") and once with its libraries mapped by one player that
// opened a recording and went down ("before": what any player pays once).
// The lessons come from a small lesson server inside the probe; the
// recordings from the demo school.
#include "AppStart.h"
#include "ProbeSupport.h"

#include "HttpServer.h"
#include "base/Config.h"
#include "inbox/AudioBubble.h"
#include "platform/MediaPlayer.h"
#include "records/Student.h"
#include "records/ThreadMessage.h"
#include "shell/MediaLook.h"
#include "shell/RecordingPeek.h"
#include "student/BlockViews.h"
#include "student/LessonPlayerView.h"
#include "student/VideoPane.h"
#include "ui/Buttons.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using Bench::spin;

struct Figures {
    qint64 threads = 0;
    qint64 resident = 0;
};

// After the event loop ran a while (deferred deletes, engines going down).
Figures settled(int ms = 1500)
{
    spin([] { return false; }, ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Platform::MediaPlayer::waitForTeardowns(10000);
    spin([] { return false; }, 300);
    if (qEnvironmentVariableIsSet("LUMERA_MEMORY_VERBOSE")) {
        Bench::printResidentParts("settled");
        for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
            if (comm.open(QIODevice::ReadOnly))
                std::fprintf(stderr, "  thread %s", comm.readAll().constData());
        }
        // The files resident most, summed over their mappings.
        QFile smaps(QStringLiteral("/proc/self/smaps"));
        if (smaps.open(QIODevice::ReadOnly)) {
            QHash<QByteArray, qint64> byFile;
            QByteArray file;
            for (const QByteArray &line : smaps.readAll().split('\n')) {
                if (!line.isEmpty() && !(line.at(0) >= 'A' && line.at(0) <= 'Z')) {
                    const QList<QByteArray> parts = line.simplified().split(' ');
                    file = parts.size() >= 6 ? parts.at(5) : QByteArray("[anonymous]");
                } else if (line.startsWith("Rss:")) {
                    byFile[file] += line.mid(4).trimmed().split(' ').value(0).toLongLong();
                }
            }
            QList<QPair<qint64, QByteArray>> top;
            for (auto it = byFile.cbegin(); it != byFile.cend(); ++it)
                top.append({it.value(), it.key()});
            std::sort(top.begin(), top.end(), std::greater<>());
            for (int i = 0; i < std::min<int>(20, int(top.size())); ++i)
                std::fprintf(stderr, "  %8lld KiB %s\n", static_cast<long long>(top.at(i).first), top.at(i).second.constData());
        }
    }
    return {Bench::statusKiB("Threads:"), Bench::statusKiB("VmRSS:")};
}

// The figures with the media engine's libraries mapped (what any player
// pays once per process: libmpv and FFmpeg's pages): one player opens a
// recording and goes down again.
Figures withEngineMapped(const QString &demo, Figures &bare)
{
    bare = settled();
    // LUMERA_AUDIO_BARE_FLOOR: the players come into a process that never
    // started the engine (what a page that plays nothing costs).
    if (qEnvironmentVariableIsSet("LUMERA_AUDIO_BARE_FLOOR"))
        return bare;
    Platform::MediaPlayer player(Platform::MediaPlayer::Kind::audio);
    player.pause();
    player.load(QUrl(demo + QStringLiteral("/uploads/audio/floor.mp3")));
    spin([&] { return player.loaded() || player.state() == Platform::MediaPlayer::State::failed; }, 60000);
    player.unload();
    return settled();
}

void print(const char *scenario, int count, const Figures &bare, const Figures &before, const Figures &after)
{
    std::printf("{\"scenario\":\"%s\",\"count\":%d,\"threadsBare\":%lld,\"residentBareKiB\":%lld,"
                "\"threadsBefore\":%lld,\"threadsAfter\":%lld,"
                "\"residentBeforeKiB\":%lld,\"residentAfterKiB\":%lld}\n",
                scenario, count, static_cast<long long>(bare.threads), static_cast<long long>(bare.resident),
                static_cast<long long>(before.threads), static_cast<long long>(after.threads),
                static_cast<long long>(before.resident), static_cast<long long>(after.resident));
}

QString recording(const QString &demo, const QString &name)
{
    return demo + QStringLiteral("/uploads/audio/") + name + QStringLiteral(".mp3");
}

bool showsLength(const QList<Student::AudioBlockView *> &blocks)
{
    for (Student::AudioBlockView *b : blocks)
        if (b->pane()->timeText() == QLatin1String("0:00 / 0:00") && !b->showsError())
            return false;
    return true;
}

int column(const QString &demo, int count)
{
    QScrollArea window;
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    window.setWidget(page);
    window.setWidgetResizable(true);
    window.resize(900, 800);
    window.show();
    Figures bare;
    const Figures before = withEngineMapped(demo, bare);
    QList<Student::AudioBlockView *> blocks;
    for (int i = 0; i < count; ++i) {
        auto *block = new Student::AudioBlockView(QUrl(recording(demo, QStringLiteral("column-%1").arg(i))),
                                                  QStringLiteral("Запись %1.mp3").arg(i + 1), page);
        layout->addWidget(block);
        blocks << block;
    }
    if (!spin([&] { return showsLength(blocks); }, 60000))
        std::fprintf(stderr, "audio_memory_probe: not every block showed its length\n");
    print("column", count, bare, before, settled());
    return 0;
}

int voices(const QString &demo, int count)
{
    QScrollArea window;
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    window.setWidget(page);
    window.setWidgetResizable(true);
    window.resize(600, 800);
    window.show();
    Figures bare;
    const Figures before = withEngineMapped(demo, bare);
    QList<Inbox::AudioBubble *> bubbles;
    for (int i = 0; i < count; ++i) {
        Models::ThreadAttachment att;
        att.type = QStringLiteral("voice");
        att.url = recording(demo, QStringLiteral("voice-%1").arg(i));
        att.durationSec = 4;
        auto *bubble = new Inbox::AudioBubble(att, i % 2 == 0, page);
        layout->addWidget(bubble);
        bubbles << bubble;
    }
    spin([] { return false; }, 200);
    int started = 0;
    for (Inbox::AudioBubble *b : bubbles) {
        b->button()->click();
        started += b->player().isPlaying() ? 1 : 0;
    }
    // Each plays to its end (or says it cannot), and stops.
    const bool ended = spin(
        [&] {
            for (Inbox::AudioBubble *b : bubbles)
                if (b->player().isPlaying())
                    return false;
            return true;
        },
        120000);
    if (!ended || started != count)
        std::fprintf(stderr, "audio_memory_probe: %d of %d started, %s\n", started, count,
                     ended ? "all stopped" : "not all stopped");
    print("voices", count, bare, before, settled());
    return 0;
}

// The lessons: /api/lessons/<id> with a paragraph and, for "l-audio-<n>-<k>",
// n audio blocks of recordings of its own; nothing else is there.
class LessonServer {
public:
    explicit LessonServer(QString demo) : m_demo(std::move(demo))
    {
        m_server.setHandler([this](const Httpd::Request &req, Httpd::Responder *resp) { answer(req, resp); });
        m_server.listen(0);
    }
    QString baseUrl() const { return QString::fromLatin1(m_server.baseUrl()); }

private:
    void answer(const Httpd::Request &req, Httpd::Responder *resp)
    {
        const QList<QString> segments = req.decodedSegments();
        if (req.method != "GET" || segments.size() != 3 || segments.at(1) != QLatin1String("lessons")) {
            resp->send(404, R"({"message":"Не найдено"})");
            return;
        }
        const QString id = segments.at(2);
        const int blocks = id.section(QLatin1Char('-'), 2, 2).toInt();
        QJsonArray content{QJsonObject{{"type", "text"}, {"data", QJsonObject{{"html", "<p>Послушайте записи.</p>"}}}}};
        for (int i = 0; i < blocks; ++i)
            content.append(QJsonObject{{"type", "audio"},
                                       {"data", QJsonObject{{"url", recording(m_demo, id + QStringLiteral("-%1").arg(i))},
                                                            {"name", QStringLiteral("Запись %1.mp3").arg(i + 1)}}}});
        const QJsonObject lesson{{"id", id}, {"title", "Урок " + id}, {"content", QJsonObject{{"blocks", content}}}};
        resp->sendJson(200, QJsonDocument(lesson).toJson(QJsonDocument::Compact));
    }

    QString m_demo;
    Httpd::Server m_server;
};

QList<Student::AudioBlockView *> audioBlocks(Student::LessonPlayerView *view)
{
    QList<Student::AudioBlockView *> blocks;
    for (QWidget *w : view->blockViews())
        if (auto *b = qobject_cast<Student::AudioBlockView *>(w))
            blocks << b;
    return blocks;
}

// Opens lesson `id` in `window`, shown until its blocks show their lengths.
std::unique_ptr<Student::LessonPlayerView> openLesson(QWidget &window, const QString &id, int blocks)
{
    Models::ClientLesson lesson;
    lesson.id = id;
    lesson.title = QStringLiteral("Урок");
    auto view = std::make_unique<Student::LessonPlayerView>(lesson, QStringLiteral("token"), QStringLiteral("u-1"),
                                                            nullptr, &window);
    window.layout()->addWidget(view.get());
    view->show();
    if (!spin([&] { return !view->showsSpinner() && audioBlocks(view.get()).size() == blocks; }, 60000))
        std::fprintf(stderr, "audio_memory_probe: lesson %s did not load\n", qPrintable(id));
    if (!spin([&] { return showsLength(audioBlocks(view.get())); }, 60000))
        std::fprintf(stderr, "audio_memory_probe: lesson %s: not every block showed its length\n", qPrintable(id));
    return view;
}

int lessons(const QString &demo, int blocks, int openings, bool one)
{
    LessonServer server(demo);
    Bench::useDemoSchool(server.baseUrl());
    QWidget window;
    new QVBoxLayout(&window);
    window.resize(1280, 800);
    window.show();
    if (one) {
        auto without = openLesson(window, QStringLiteral("l-audio-0-0"), 0);
        Figures bare;
        const Figures before = withEngineMapped(demo, bare);
        without.reset();
        auto full = openLesson(window, QStringLiteral("l-audio-%1-1").arg(blocks), blocks);
        print("lesson", blocks, bare, before, settled());
        return 0;
    }
    QList<qint64> resident;
    QList<qint64> threads;
    for (int k = 1; k <= openings; ++k) {
        auto view = openLesson(window, QStringLiteral("l-audio-%1-%2").arg(blocks).arg(k), blocks);
        spin([] { return false; }, 300);
        view.reset();
        const Figures after = settled(500);
        resident << after.resident;
        threads << after.threads;
    }
    const int from = std::min(6, openings);
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int k = from; k <= openings; ++k) {
        const double x = k, y = double(resident.at(k - 1));
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double slope = n > 1 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0;
    std::printf("{\"scenario\":\"lessons\",\"count\":%d,\"openings\":%d,\"slopeFrom\":%d,\"slopeKiB\":%.1f,\"afterOpening\":[",
                blocks, openings, from, slope);
    for (int k = 1; k <= openings; ++k)
        std::printf("%s[%d,%lld,%lld]", k == 1 ? "" : ",", k, static_cast<long long>(resident.at(k - 1)),
                    static_cast<long long>(threads.at(k - 1)));
    std::printf("]}\n");
    return 0;
}

// What the first engine of the process leaves: /proc/self/smaps copied to
// <dir>/<stage>.smaps at each stage (bench/smaps_parts.py reads them):
//   bare     nothing of the engine
//   open     one player opened a recording (paused)
//   gone     it went down, its teardown waited for, the heaps trimmed and
//            the libraries' pages that are still their files' bytes let go of
int first(const QString &demo, const QString &dir)
{
    const auto dump = [&](const char *stage) {
        settled();
        QFile in(QStringLiteral("/proc/self/smaps"));
        QFile out(dir + QLatin1Char('/') + QLatin1String(stage) + QStringLiteral(".smaps"));
        if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
            out.write(in.readAll());
        std::printf("{\"stage\":\"%s\",\"threads\":%lld,\"residentKiB\":%lld}\n", stage,
                    static_cast<long long>(Bench::statusKiB("Threads:")), static_cast<long long>(Bench::statusKiB("VmRSS:")));
        std::fflush(stdout);
    };
    dump("bare");
    {
        Platform::MediaPlayer player(Platform::MediaPlayer::Kind::audio);
        player.pause();
        player.load(QUrl(recording(demo, QStringLiteral("first"))));
        spin([&] { return player.loaded() || player.state() == Platform::MediaPlayer::State::failed; }, 60000);
        spin([] { return false; }, 500);
        QFile in(QStringLiteral("/proc/self/smaps"));
        QFile out(dir + QStringLiteral("/open.smaps"));
        if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
            out.write(in.readAll());
        std::printf("{\"stage\":\"open\",\"threads\":%lld,\"residentKiB\":%lld}\n",
                    static_cast<long long>(Bench::statusKiB("Threads:")), static_cast<long long>(Bench::statusKiB("VmRSS:")));
        player.unload();
    }
    dump("gone");
    return 0;
}

} // namespace

// With LUMERA_MEMORY_VERBOSE: the GUI thread's longest wait between two
// turns of a 1 ms timer over the whole run, printed at its end.
struct LoopGaps {
    LoopGaps()
    {
        if (!qEnvironmentVariableIsSet("LUMERA_MEMORY_VERBOSE"))
            return;
        clock.start();
        QObject::connect(&timer, &QTimer::timeout, [this] {
            longest = std::max(longest, clock.nsecsElapsed() - last);
            last = clock.nsecsElapsed();
        });
        timer.start(1);
    }
    ~LoopGaps()
    {
        if (clock.isValid())
            std::fprintf(stderr, "longest GUI loop gap: %.1f ms\n", double(longest) / 1e6);
    }
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
};

int main(int argc, char **argv)
{
    Bench::FreshHome home;
    Bench::tuneAsTheApp(); // as the app starts
    QApplication app(argc, argv);
    Bench::startAsTheApp(app, QStringLiteral("lumera-audio-memory"));
    Shell::installMediaLook(); // as the program does
    Shell::installRecordingPeek();
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: audio_memory_probe <demo url> column|voices|lesson|lessons <count> [openings]\n");
        return 2;
    }
    LoopGaps gaps;
    const QString demo = args.at(1);
    const QString scenario = args.at(2);
    const int count = args.at(3).toInt();
    int code = 2;
    if (scenario == QLatin1String("column"))
        code = column(demo, count);
    else if (scenario == QLatin1String("voices"))
        code = voices(demo, count);
    else if (scenario == QLatin1String("lesson"))
        code = lessons(demo, count, 1, true);
    else if (scenario == QLatin1String("first"))
        code = first(demo, args.at(3));
    else if (scenario == QLatin1String("lessons"))
        code = lessons(demo, count, args.value(4, QStringLiteral("25")).toInt(), false);
    Platform::MediaPlayer::waitForTeardowns(3000);
    return code;
}
