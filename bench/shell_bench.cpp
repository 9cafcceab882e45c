// Start-up cost: the session restored from disk caches of 5,000 clients and
// 10,000 inbox dialogs (argument 1; 5 for five times that) and the first
// window shown (offscreen), beside a bare application showing an empty widget
// and the raw parse of the same files.
//
//   BM_ColdFirstPaint/N   what the user waits for at a start: a fresh process
//                         per start (the program runs itself once per
//                         iteration), from its spawn to the end of the first
//                         paint that shows the cached dialogs in the inbox.
//   BM_ColdFirstPaintFloor/N  the same fresh process reading and raw-parsing
//                         the two caches and painting a bare window.
//                         Goal: within 20 ms of the floor at 1x, 60 ms at 5x.
//                         BM_ColdFirstPaint/N runs one floor start after
//                         each of its own (untimed) and reports the floor's
//                         median (floor_ms) and the pairs' median gap
//                         (gap_ms) beside its time.
//   BM_FirstPaint/N       the same start repeated in one warm process, beside
//                         BM_FirstPaintFloor/N.
#include "AppStart.h"
#include "ArenaOverride.h"
#include "platform/SecretStore.h"
#include "records/ChatThread.h"
#include "records/Client.h"
#include "shell/AuthTokenStore.h"
#include "shell/DiskCache.h"
#include "root/LumeraApp.h"
#include "root/RootView.h"
#include "inbox/ThreadListModel.h"
#include "window/DashboardView.h"
#include "shell/Session.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <benchmark/benchmark.h>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <vector>
#include <cstdio>
#include <functional>
#include <cstring>
#include <memory>
#include <optional>

namespace {

constexpr int kClients = 5000;
constexpr int kDialogs = 10000;

// Caches of kClients × scale clients and kDialogs × scale dialogs.
void writeCaches(int scale)
{
    QList<Models::AdminClient> clients;
    clients.reserve(kClients * scale);
    const QDateTime base(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < kClients * scale; ++i) {
        Models::AdminClient c;
        c.id = QStringLiteral("client-%1").arg(i);
        c.firstName = QStringLiteral("Анна");
        c.lastName = QStringLiteral("Петрова %1").arg(i);
        c.phone = QStringLiteral("+7900%1").arg(1000000 + i);
        c.email = QStringLiteral("anna%1@example.ru").arg(i);
        c.ltv = 1000.0 * (i % 50);
        c.createdAt = base.addSecs(i * 3600);
        c.coursesCount = i % 5;
        c.tags = i % 10 == 0 ? QStringList{QStringLiteral("VIP"), QStringLiteral("избранное")} : QStringList{};
        clients.append(c);
    }
    DiskCache::save(clients, QStringLiteral("clients"));

    QList<Models::AdminChatThread> threads;
    threads.reserve(kDialogs * scale);
    for (int i = 0; i < kDialogs * scale; ++i) {
        Models::AdminChatThread t;
        t.id = QStringLiteral("ext:tg:%1").arg(i);
        t.channel = i % 2 ? Models::AdminChatChannel::tg : Models::AdminChatChannel::wa;
        t.clientName = QStringLiteral("Мария %1").arg(i);
        t.lastSnippet = QStringLiteral("Здравствуйте! Подскажите, пожалуйста, когда начнётся следующий поток?");
        t.unread = i % 3;
        t.lastAt = base.addSecs(i * 60);
        t.agingHours = i % 48;
        t.lastInstanceLabel = QStringLiteral("Лумера");
        t.clientId = QStringLiteral("client-%1").arg(i % (kClients * scale));
        threads.append(t);
    }
    DiskCache::save(threads, QStringLiteral("threads"));
    // Written by the account signed in, as its session's writer marks them.
    for (const char *key : {"clients", "threads"})
        DiskCache::setOwner(DiskCache::pathFor(QString::fromLatin1(key)), Session::cacheOwnerFor(QStringLiteral("bench-user")));
}

// The caches of the benchmark's scale (its argument) are on disk.
int cachesAt(const benchmark::State &state)
{
    static int written = 0;
    const int scale = int(state.range(0));
    if (written != scale) {
        writeCaches(scale);
        written = scale;
    }
    return scale;
}

bool restoredAt(Session &session, int scale)
{
    return session.clients().size() == kClients * scale && session.threads().size() == kDialogs * scale;
}

// Handles the events that came, first waiting for one without spinning:
// QCoreApplication::processEvents with a time limit never waits, and a loop
// around it takes a core from the workers a start keeps busy.
void waitForEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// A single-shot timer: it ends a wait at the latest when it fires.
std::unique_ptr<QTimer> wakeAfter(int ms)
{
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    timer->start(ms);
    return timer;
}

void showAndPaint(QWidget &w)
{
    w.show();
    w.repaint();
    QCoreApplication::processEvents();
}

// The moment a window's first paint is done, or its first paint once `ready`
// holds (what the user waits to see has landed). The event that paints it
// (the window's update request or its exposure) is delivered here and the
// clock read when it returns, before anything posted during the paint runs.
class FirstPaintClock : public QObject {
public:
    explicit FirstPaintClock(QWidget &window, std::function<bool()> ready = {})
        : m_window(window), m_ready(std::move(ready))
    {
        m_clock.start();
        qApp->installEventFilter(this);
    }
    // Shows the window and runs the event loop until it has painted (with
    // `ready` holding); the nanoseconds from construction to the end of that
    // paint, or -1.
    qint64 showUntilPainted()
    {
        m_window.show();
        m_window.repaint();
        if (m_paints > 0 && m_paintedAt < 0 && isReady())
            m_paintedAt = m_clock.nsecsElapsed();
        const auto limit = wakeAfter(10000);
        bool asked = false;
        while (m_paintedAt < 0 && limit->isActive()) {
            waitForEvents();
            if (!asked && m_paintedAt < 0 && isReady()) {
                // The lists have landed: the next frame shows them. A window
                // that already asked for that frame is not asked twice.
                m_window.update();
                asked = true;
            }
        }
        return m_paintedAt;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *w = qobject_cast<QWidget *>(watched);
            if (w && (w == &m_window || m_window.isAncestorOf(w)))
                ++m_paints;
            return false;
        }
        if (m_paintedAt >= 0 || m_delivering || (watched != &m_window && watched != static_cast<QObject *>(m_window.windowHandle())))
            return false;
        if (!isReady())
            return false;
        m_delivering = true;
        const int before = m_paints;
        watched->event(event);
        m_delivering = false;
        if (m_paints > before)
            m_paintedAt = m_clock.nsecsElapsed();
        return true;
    }

private:
    bool isReady() const { return !m_ready || m_ready(); }

    QWidget &m_window;
    std::function<bool()> m_ready;
    QElapsedTimer m_clock;
    int m_paints = 0;
    qint64 m_paintedAt = -1;
    bool m_delivering = false;
};

// Runs the event loop until the start's cache read has landed and the shown
// section is built.
bool settle(LumeraApp &app)
{
    const auto limit = wakeAfter(10000);
    QCoreApplication::processEvents();
    while (app.session().restoringCaches() && limit->isActive())
        waitForEvents();
    QCoreApplication::processEvents();
    return !app.session().restoringCaches();
}

void readCacheFilesRaw(benchmark::State &state)
{
    const QString folder = DiskCache::dir();
    for (const char *name : {"/clients.json", "/threads.json"}) {
        QFile file(folder + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("no cache file");
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
        benchmark::DoNotOptimize(doc.isArray());
    }
}

void BM_BareWindow(benchmark::State &state)
{
    for (auto _ : state) {
        QWidget w;
        w.resize(1000, 680);
        showAndPaint(w);
    }
}
BENCHMARK(BM_BareWindow)->Unit(benchmark::kMillisecond);

// The Session created and its cached lists landed (read and mapped on a
// worker), beside the raw parse of the same files.
void BM_SessionFromCaches(benchmark::State &state)
{
    const int scale = cachesAt(state);
    for (auto _ : state) {
        Session session;
        const auto limit = wakeAfter(10000);
        while (session.restoringCaches() && limit->isActive())
            waitForEvents();
        if (!restoredAt(session, scale))
            state.SkipWithError("caches not restored");
    }
}
BENCHMARK(BM_SessionFromCaches)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_SessionFromCachesFloor(benchmark::State &state)
{
    cachesAt(state);
    for (auto _ : state)
        readCacheFilesRaw(state);
}
BENCHMARK(BM_SessionFromCachesFloor)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

// The window filled: shown, painted, the cached lists landed in it and the
// shown section built.
void BM_FirstWindow(benchmark::State &state)
{
    const int scale = cachesAt(state);
    for (auto _ : state) {
        LumeraApp app;
        app.mainWindow().resize(1000, 680);
        showAndPaint(app.mainWindow());
        if (!settle(app) || !restoredAt(app.session(), scale))
            state.SkipWithError("caches not restored");
    }
}
BENCHMARK(BM_FirstWindow)->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond);

// Shows the window and gives the time from `clock`'s start to the end of the
// event that painted it, or -1 when it did not paint.
qint64 untilFirstPaint(const QElapsedTimer &clock, QWidget &window, std::function<bool()> ready = {})
{
    const qint64 before = clock.nsecsElapsed();
    auto paint = std::make_unique<FirstPaintClock>(window, std::move(ready));
    const qint64 painted = paint->showUntilPainted();
    paint.reset();
    return painted < 0 ? -1 : before + painted;
}

// The inbox list of the window's shown page holds every cached dialog.
bool inboxListFilled(QWidget &window, int scale)
{
    for (const auto *model : window.findChildren<Inbox::ThreadListModel *>()) {
        const auto *page = qobject_cast<const QWidget *>(model->parent());
        if (page && page->isVisible() && model->threads().size() == kDialogs * scale && model->rowCount() > 0)
            return true;
    }
    return false;
}

// A main()-like start until the user sees the cached lists: the application
// object (the session starts reading the caches), the window shown on the
// inbox, and the clock stopped at the end of the first paint once the cached
// dialogs have landed in the session and in the shown list.
void BM_FirstPaint(benchmark::State &state)
{
    const int scale = cachesAt(state);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto app = std::make_unique<LumeraApp>();
        app->mainWindow().resize(1000, 680);
        if (auto *dashboard = app->mainWindow().findChild<Window::DashboardView *>())
            dashboard->setSection(Window::Section::inbox);
        QWidget &window = app->mainWindow();
        const qint64 painted = untilFirstPaint(clock, window, [&] {
            return !app->session().restoringCaches() && restoredAt(app->session(), scale) && inboxListFilled(window, scale);
        });
        if (painted < 0) {
            state.SkipWithError("the cached lists were not painted");
            break;
        }
        state.SetIterationTime(double(painted) / 1e9);
        if (!settle(*app) || !restoredAt(app->session(), scale)) {
            state.SkipWithError("caches not restored");
            break;
        }
    }
}
BENCHMARK(BM_FirstPaint)->Arg(1)->Arg(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor: the raw parse of the same two cache files and a bare window painted.
void BM_FirstPaintFloor(benchmark::State &state)
{
    cachesAt(state);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        readCacheFilesRaw(state);
        auto w = std::make_unique<QWidget>();
        w->resize(1000, 680);
        const qint64 painted = untilFirstPaint(clock, *w);
        if (painted < 0) {
            state.SkipWithError("the window did not paint");
            break;
        }
        state.SetIterationTime(double(painted) / 1e9);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_FirstPaintFloor)->Arg(1)->Arg(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- Cold starts: one fresh process per start ----------------------------------

const char kColdStart[] = "--cold-start=";

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// In the started process: one start of `what` ("app" or "floor") at `scale`;
// prints the steady clock's reading at the end of the awaited paint.
int coldStart(const QString &what, int scale)
{
    qint64 paintedAt = -1;
    QElapsedTimer clock;
    clock.start();
    const qint64 startedAt = steadyNs();
    if (what == QLatin1String("app")) {
        auto app = std::make_unique<LumeraApp>();
        app->mainWindow().resize(1000, 680);
        if (auto *dashboard = app->mainWindow().findChild<Window::DashboardView *>())
            dashboard->setSection(Window::Section::inbox);
        QWidget &window = app->mainWindow();
        paintedAt = untilFirstPaint(clock, window, [&] {
            return !app->session().restoringCaches() && restoredAt(app->session(), scale) && inboxListFilled(window, scale);
        });
        // The process ends here: what it built is left to the exit.
        if (paintedAt >= 0)
            std::printf("%lld\n", static_cast<long long>(startedAt + paintedAt));
        std::fflush(stdout);
        std::_Exit(paintedAt >= 0 ? 0 : 1);
    }
    const QString folder = DiskCache::dir();
    for (const char *name : {"/clients.json", "/threads.json"}) {
        QFile file(folder + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
        if (!doc.isArray())
            return 1;
    }
    auto w = std::make_unique<QWidget>();
    w->resize(1000, 680);
    paintedAt = untilFirstPaint(clock, *w);
    if (paintedAt >= 0)
        std::printf("%lld\n", static_cast<long long>(startedAt + paintedAt));
    std::fflush(stdout);
    std::_Exit(paintedAt >= 0 ? 0 : 1);
}

// One start of `what` in a fresh process: the nanoseconds from the spawn to
// the end of its paint, or -1.
qint64 coldStartOnce(const QString &program, const char *what, int scale)
{
    QProcess start;
    start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 spawnedAt = steadyNs();
    start.start(program, {QStringLiteral("%1%2:%3").arg(QLatin1String(kColdStart), QLatin1String(what)).arg(scale)});
    if (!start.waitForFinished(60000) || start.exitCode() != 0)
        return -1;
    bool ok = false;
    const qint64 paintedAt = start.readAllStandardOutput().trimmed().toLongLong(&ok);
    return ok && paintedAt >= spawnedAt ? paintedAt - spawnedAt : -1;
}

double medianOf(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Spawns this program for one start per iteration and times it from the
// spawn to the end of its paint. With `floorBeside`, each start is followed
// by one of the floor (not timed): the counters give the floor's median and
// the median gap of the pairs (ms), the machine's load the same for both.
void coldStarts(benchmark::State &state, const char *what, bool floorBeside = false)
{
    const int scale = cachesAt(state);
    const QString program = QCoreApplication::applicationFilePath();
    std::vector<double> floors, gaps;
    for (auto _ : state) {
        const qint64 ns = coldStartOnce(program, what, scale);
        if (ns < 0) {
            state.SkipWithError("the start did not paint or report its paint");
            break;
        }
        state.SetIterationTime(double(ns) / 1e9);
        if (floorBeside) {
            state.PauseTiming();
            const qint64 floor = coldStartOnce(program, "floor", scale);
            state.ResumeTiming();
            if (floor < 0) {
                state.SkipWithError("the floor's start did not paint");
                break;
            }
            floors.push_back(double(floor) / 1e6);
            gaps.push_back(double(ns - floor) / 1e6);
        }
    }
    if (floorBeside) {
        state.counters["floor_ms"] = medianOf(floors);
        state.counters["gap_ms"] = medianOf(gaps);
    }
}

void BM_ColdFirstPaint(benchmark::State &state)
{
    coldStarts(state, "app", true);
}
BENCHMARK(BM_ColdFirstPaint)->Arg(1)->Arg(5)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ColdFirstPaintFloor(benchmark::State &state)
{
    coldStarts(state, "floor");
}
BENCHMARK(BM_ColdFirstPaintFloor)->Arg(1)->Arg(5)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    Bench::tuneAsTheApp(); // as the app starts
    Bench::overrideArenas();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A cold start runs in the home its parent made and set up.
    QString coldWhat;
    int coldScale = 0;
    if (argc == 2 && std::strncmp(argv[1], kColdStart, sizeof kColdStart - 1) == 0) {
        const QStringList parts = QString::fromLatin1(argv[1] + sizeof kColdStart - 1).split(QLatin1Char(':'));
        coldWhat = parts.value(0);
        coldScale = parts.value(1).toInt();
    }
    std::optional<QTemporaryDir> madeHome;
    // LUMERA_BENCH_HOME keeps the home (and its caches) for profiling one
    // start by hand: bench_shell --cold-start=app:1 with the same HOME.
    if (coldWhat.isEmpty() && qEnvironmentVariableIsSet("LUMERA_BENCH_HOME")) {
        qputenv("HOME", qgetenv("LUMERA_BENCH_HOME"));
    } else if (coldWhat.isEmpty()) {
        madeHome.emplace();
        qputenv("HOME", madeHome->path().toLocal8Bit());
    }
    const QString home = qEnvironmentVariable("HOME");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("LumeraBench"));
    QApplication::setApplicationName(QStringLiteral("lumera-bench"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home + QStringLiteral("/config"));

    // Signed in as staff, as at a usual start.
    auto keychain = std::make_shared<Platform::MemorySecretStore>();
    keychain->items.insert(QStringLiteral("mac_token"), QStringLiteral("bench-token"));
    AuthTokenStore::setStore(keychain);
    // A cold start finds them in the home its parent wrote them to: written
    // again there, each one's file was synced to disk twice inside the timed
    // start (and the floor's), 30 ms or more, and far longer while the disk
    // was busy.
    if (!coldWhat.isEmpty())
        return coldStart(coldWhat, coldScale);
    QSettings settings;
    settings.setValue(QStringLiteral("mac_role"), QStringLiteral("admin"));
    settings.setValue(QStringLiteral("mac_userName"), QStringLiteral("Анна Петрова"));
    settings.setValue(QStringLiteral("mac_userId"), QStringLiteral("bench-user"));
    settings.sync();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
