// The inbox's dialog list at 10,000 dialogs: filtering per keystroke and one
// live event (a dialog gets a new message and moves to the top), beside a
// plain scan of the same folded texts.
//
//   PlainScan           contains() over texts folded once, collecting the hits
//   ListFilter          the list model's filter per keystroke, rows updated by id
//   ListLiveEvent       one reloaded list applied to the model (one dialog moved
//                       and changed), with the search empty
//   ListLiveEventQuery  the same with a search text typed
//
// Each filter iteration types the same five keystrokes; "per_keystroke" is one.
//
//   BM_LiveEventUiThread/N  one live event through the real Session against a
//                       loopback server (on its own thread) serving N dialogs,
//                       with the staff window shown on the inbox and its
//                       payments page built, as in the app: the event read
//                       from the stream, the list re-read, mapped, prepared
//                       for the inbox page's list and applied to it, the list
//                       repainted, the comments reloaded and the threads cache
//                       handed to its writer. Timed as the GUI thread's busy
//                       time per event until it goes idle (manual time); the
//                       file itself is written on the writer's thread.
//   BM_LiveEventWall/N  the same event's wall time until its cache is on disk
//                       and the list has painted it.
//   BM_LiveEventFullWindow/N  the same event in the window as a real school
//                       fills it: the demo school served in-process (rows
//                       with tags, avatars, messenger names), every section
//                       visited and kept (the payments page holding about
//                       4,000 payments), the comments loaded, the tray's
//                       comments menu beside it. Goal: under 8 ms of
//                       GUI-thread time (median).
//   BM_ScrollWhileLive/N/1  input-to-screen in that full window while live
//                       events arrive: wheel steps at 60 a second posted from
//                       another thread to the window's native window, as the
//                       window system hands them over (the window finds the
//                       list under the pointer), a live event every quarter
//                       second; each step timed from being posted to the end
//                       of the first repaint of the whole window (every dirty
//                       widget painted, the backing store flushed) after the
//                       window took it. Reports p50, p99 and max (ms) over the
//                       steps of a run; the time is the p99. Left out: the
//                       window system itself (the X server's queue, the
//                       compositor and the copy to the screen: offscreen, the
//                       flush is a copy in memory). BM_ScrollWhileLive/N/0,
//                       the same scrolling with no live event, is its floor.
#include "AppStart.h"
#include "HttpServer.h"
#include "Routes.h"
#include "SampleSchool.h"
#include "School.h"
#include "SchoolThread.h"
#if __has_include("base/Background.h")
#include "base/Background.h"
#define LUMERA_HAS_WORKER_POOL 1
#endif
#include "base/Launch.h"
#include "base/Config.h"
#include "base/TextFold.h"
#include "inbox/InboxView.h"
#include "inbox/ThreadListModel.h"
#include "nav/UserDefaults.h"
#include "payments/PaymentsView.h"
#include "window/DashboardView.h"
#include "api/Api.h"
#include "nav/Section.h"
#include "platform/SecretStore.h"
#include "root/CommentsMenuBarView.h"
#include "shell/AuthTokenStore.h"
#include "shell/Session.h"
#if __has_include("shell/CacheWriter.h")
#include "shell/CacheWriter.h"
#define LUMERA_HAS_CACHE_WRITER 1
#endif

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QFile>
#include <QProcess>
#include "api/OffThread.h"
#include <QCoroFuture>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <cstring>
#include <QThread>
#include <QTimer>
#include <QTimeZone>
#include <QString>
#include <QCoroTask>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <map>
#include <vector>
#include <functional>
#include <benchmark/benchmark.h>

namespace {

const char16_t *const kFirst[] = {u"Анна",  u"Мария",    u"Екатерина", u"Ольга",   u"Алёна",   u"Ирина",
                                  u"Юлия",  u"Светлана", u"Дарья",     u"Наталья", u"Ксения",  u"Полина"};
const char16_t *const kLast[] = {u"Петрова",  u"Соколова", u"Смирнова", u"Новикова", u"Морозова", u"Кузнецова",
                                 u"Лебедева", u"Белова",   u"Зайцева",  u"Павлова",  u"Семёнова"};
const char16_t *const kSnippets[] = {u"Спасибо, урок получила!", u"А когда следующий поток?",
                                     u"Здравствуйте, не могу войти в кабинет", u"Оплатила, пришлите доступ",
                                     u"Добрый день! Подскажите по рассрочке", u"Café José — привет"};
const char *const kChips[] = {"w1", "w2", "t1", "t2", "e1", "live", "m1"};
const QStringList kKeystrokes{QStringLiteral("а"), QStringLiteral("ал"), QStringLiteral("але"),
                              QStringLiteral("ален"), QStringLiteral("алена")};

constexpr int kDialogs = 10000;

QList<Models::AdminChatThread> dialogs()
{
    QList<Models::AdminChatThread> out;
    for (int i = 0; i < kDialogs; ++i) {
        Models::AdminChatThread t;
        t.id = QStringLiteral("ext:wa:7999%1").arg(i, 7, 10, QLatin1Char('0'));
        t.clientName = QString::fromUtf16(kFirst[i % 12]) + QLatin1Char(' ') + QString::fromUtf16(kLast[(i / 12) % 11]);
        t.lastSnippet = QString::fromUtf16(kSnippets[(i / 7) % 6]) + QStringLiteral(" #%1").arg(i);
        t.channel = Models::AdminChatChannel::wa;
        t.chip = QString::fromLatin1(kChips[i % 7]);
        t.unread = i % 5 == 0 ? 2 : 0;
        t.lastAt = QDateTime::fromSecsSinceEpoch(1700000000 - i * 60, QTimeZone::utc());
        out.append(t);
    }
    return out;
}

// The list after a live event: dialog `which` got a message and leads the list.
QList<Models::AdminChatThread> afterEvent(QList<Models::AdminChatThread> list, int which, int n)
{
    Models::AdminChatThread t = list.takeAt(which);
    t.lastSnippet = QStringLiteral("Новое сообщение %1").arg(n);
    t.unread += 1;
    list.prepend(t);
    return list;
}

void PlainScan(benchmark::State &state)
{
    const auto list = dialogs();
    QStringList folded;
    for (const auto &t : list)
        folded << Lumera::foldForSearch(QString(t.clientName + QLatin1Char(' ') + t.lastSnippet));
    for (auto _ : state) {
        for (const QString &key : kKeystrokes) {
            const QString needle = Lumera::foldForSearch(key);
            QList<int> hits;
            for (int i = 0; i < folded.size(); ++i)
                if (folded.at(i).contains(needle))
                    hits.append(i);
            benchmark::DoNotOptimize(hits);
        }
        // Back to the full list, as the field is cleared.
        QList<int> all;
        for (int i = 0; i < folded.size(); ++i)
            all.append(i);
        benchmark::DoNotOptimize(all);
    }
    state.counters["per_keystroke"] =
        benchmark::Counter(double(state.iterations()) * (kKeystrokes.size() + 1), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ListFilter(benchmark::State &state)
{
    Inbox::ThreadListModel model;
    model.setThreads(dialogs());
    for (auto _ : state) {
        for (const QString &key : kKeystrokes)
            model.setQuery(key);
        model.setQuery(QString());
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["per_keystroke"] =
        benchmark::Counter(double(state.iterations()) * (kKeystrokes.size() + 1), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void liveEvent(benchmark::State &state, const QString &query)
{
    Inbox::ThreadListModel model;
    const auto base = dialogs();
    model.setThreads(base);
    model.setQuery(query);
    // Prepared lists, so that only applying them is measured.
    QList<QList<Models::AdminChatThread>> events;
    for (int n = 0; n < 16; ++n)
        events.append(afterEvent(base, 100 + n * 517, n));
    int n = 0;
    for (auto _ : state) {
        model.setThreads(events.at(n++ % events.size()));
        benchmark::DoNotOptimize(model.rowCount());
    }
}

void ListLiveEvent(benchmark::State &state)
{
    liveEvent(state, QString());
}

void ListLiveEventQuery(benchmark::State &state)
{
    liveEvent(state, QStringLiteral("але"));
}

// --- One live event through the real Session ---------------------------------

// The inbox answer with `count` dialogs, dialog `moved` (when >= 0) leading
// with a new message.
QByteArray inboxBody(int count, int moved, int n)
{
    QJsonArray items;
    const auto row = [](int i, bool fresh, int n) {
        QJsonObject o{{"id", QStringLiteral("ext:wa:7999%1").arg(i, 7, 10, QLatin1Char('0'))},
                      {"channel", "wa"},
                      {"clientName", QString::fromUtf16(kFirst[i % 12]) + QLatin1Char(' ') + QString::fromUtf16(kLast[(i / 12) % 11])},
                      {"lastSnippet", fresh ? QStringLiteral("Новое сообщение %1").arg(n)
                                            : QString::fromUtf16(kSnippets[(i / 7) % 6]) + QStringLiteral(" #%1").arg(i)},
                      {"unread", i % 5 == 0 ? 2 : 0},
                      {"lastAt", QDateTime::fromSecsSinceEpoch(fresh ? 1700000600 : 1700000000 - i * 60, QTimeZone::utc())
                                     .toString(Qt::ISODate)},
                      {"agingHours", i % 48},
                      {"chip", QString::fromLatin1(kChips[i % 7])},
                      {"clientId", QStringLiteral("client-%1").arg(i % 5000)},
                      {"lastInstanceLabel", QStringLiteral("Лумера")}};
        return o;
    };
    if (moved >= 0)
        items.append(row(moved, true, n));
    for (int i = 0; i < count; ++i)
        if (i != moved)
            items.append(row(i, false, n));
    return QJsonDocument(QJsonObject{{"items", items}}).toJson(QJsonDocument::Compact);
}

// The GUI thread's busy time: the event dispatcher says when it wakes and
// when it is about to sleep. Beside it, what of that time the thread ran
// (its own CPU clock) and how often it stopped inside it: waiting for a lock
// or a page (voluntary) or put off a core by another runnable thread
// (involuntary). Busy time less its running time is what it waited.
class BusyMeter {
public:
    BusyMeter()
    {
        // A profile of the busy time alone: `perf record -D -1 --control
        // fifo:CTL,ACK` with LUMERA_BENCH_PERF_CTL=CTL,ACK records only
        // inside the measured busy stretches.
        const QByteArrayList fifos = qgetenv("LUMERA_BENCH_PERF_CTL").split(',');
        if (fifos.size() == 2) {
            m_perfCtl = std::fopen(fifos.at(0).constData(), "w");
            m_perfAck = std::fopen(fifos.at(1).constData(), "r");
        }
        auto *d = QAbstractEventDispatcher::instance();
        QObject::connect(d, &QAbstractEventDispatcher::awake, &m_context, [this] {
            if (m_on && !m_busy)
                begin();
        });
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, &m_context, [this] {
            if (m_on && m_busy)
                end();
        });
    }
    ~BusyMeter()
    {
        if (m_perfCtl)
            std::fclose(m_perfCtl);
        if (m_perfAck)
            std::fclose(m_perfAck);
    }
    BusyMeter(const BusyMeter &) = delete;
    BusyMeter &operator=(const BusyMeter &) = delete;
    void start()
    {
        m_total = 0;
        m_cpu = 0;
        m_voluntary = 0;
        m_involuntary = 0;
        m_on = true;
        begin();
    }
    double stopSeconds()
    {
        if (m_busy)
            end();
        m_on = false;
        return double(m_total) / 1e9;
    }
    // Of the busy time measured last: the thread's own running time, and its
    // stops inside it.
    double cpuSeconds() const { return double(m_cpu) / 1e9; }
    long voluntarySwitches() const { return m_voluntary; }
    long involuntarySwitches() const { return m_involuntary; }

private:
    struct Sample {
        qint64 cpuNs = 0;
        long voluntary = 0;
        long involuntary = 0;
    };
    static Sample sample()
    {
        Sample s;
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        s.cpuNs = qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        s.voluntary = usage.ru_nvcsw;
        s.involuntary = usage.ru_nivcsw;
        return s;
    }
    void perf(const char *command)
    {
        if (!m_perfCtl || !m_perfAck)
            return;
        std::fputs(command, m_perfCtl);
        std::fflush(m_perfCtl);
        char ack[8] = {};
        std::fread(ack, 1, 4, m_perfAck); // "ack\n"
    }
    void begin()
    {
        perf("enable\n");
        m_busy = true;
        m_at = sample();
        m_since.start();
    }
    void end()
    {
        m_total += m_since.nsecsElapsed();
        const Sample now = sample();
        m_cpu += now.cpuNs - m_at.cpuNs;
        m_voluntary += now.voluntary - m_at.voluntary;
        m_involuntary += now.involuntary - m_at.involuntary;
        m_busy = false;
        perf("disable\n");
    }

    QObject m_context;
    QElapsedTimer m_since;
    Sample m_at;
    qint64 m_total = 0;
    qint64 m_cpu = 0;
    long m_voluntary = 0;
    long m_involuntary = 0;
    bool m_on = false;
    bool m_busy = false;
    std::FILE *m_perfCtl = nullptr;
    std::FILE *m_perfAck = nullptr;
};

// A loopback school on its own thread: the inbox list, an event stream and
// empty comments.
class LoopbackSchool {
public:
    explicit LoopbackSchool(int dialogs)
    {
        for (int n = 0; n < 4; ++n)
            m_bodies.append(inboxBody(dialogs, 100 + n * 517, n));
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context, [this] {
                m_server = new Httpd::Server;
                m_server->setHandler([this](const Httpd::Request &r, Httpd::Responder *responder) {
                    if (r.path == "/api/admin/inbox") {
                        responder->send(200, m_bodies.at(m_current.load() % m_bodies.size()));
                    } else if (r.path == "/api/messages/events") {
                        responder->beginStream(200);
                        m_stream = responder;
                    } else if (r.path == "/api/lms/education-center/comments") {
                        responder->send(200, "{\"items\":[]}");
                    } else {
                        responder->send(404, "{}");
                    }
                });
                m_server->listen(0);
                m_port = m_server->port();
            },
            Qt::BlockingQueuedConnection);
    }
    ~LoopbackSchool()
    {
        QMetaObject::invokeMethod(&m_context, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    bool streaming()
    {
        bool open = false;
        QMetaObject::invokeMethod(&m_context, [&] { open = m_stream && m_stream->isOpen(); }, Qt::BlockingQueuedConnection);
        return open;
    }
    QString token() const { return QStringLiteral("bench-token"); }
    // The list changes to version n, then the stream says so; the dialog
    // that leads the list then.
    QString event(int n)
    {
        const QString leading = leadingId(n);
        m_current = n;
        QMetaObject::invokeMethod(&m_context, [this] {
            if (m_stream)
                m_stream->writeChunk("data: {\"type\":\"message.new.inbound\"}\n\n");
        });
        return leading;
    }
    static QString leadingId(int n) { return QStringLiteral("ext:wa:7999%1").arg(100 + (n % 4) * 517, 7, 10, QLatin1Char('0')); }

private:
    QList<QByteArray> m_bodies;
    std::atomic<int> m_current{0};
    QThread m_thread;
    QObject m_context;
    Httpd::Server *m_server = nullptr;
    QPointer<Httpd::Responder> m_stream;
    quint16 m_port = 0;
};


// The demo school (its generated data and every route) served on its own
// thread at `scale` (5: about 10,000 dialogs and 20,000 paid deals), kept
// still: the only live events are the benchmark's.
class DemoSchoolServer {
public:
    explicit DemoSchoolServer(int scale) : m_school(scale)
    {
        m_school.run([this](Demo::School &school) {
            school.sample(); // generated now, not at the first request
            if (const Demo::Account *admin = school.accountByEmail(QStringLiteral("admin@lumera.demo")))
                m_token = school.issueToken(admin->id);
        });
    }
    QString baseUrl() const { return m_school.baseUrl(); }
    QString token() const { return m_token; }
    bool streaming()
    {
        int listeners = 0;
        m_school.run([&](Demo::School &) { listeners = Demo::liveListeners(); });
        return listeners > 0;
    }
    // A client writes in a dialog far down the list; the stream says so. The
    // dialog that leads the list then.
    QString event(int n)
    {
        QString leading;
        m_school.run([&](Demo::School &school) {
            Demo::SampleSchool &s = school.sample();
            qsizetype at = (qsizetype(n) * 517 + 100) % s.threads.size();
            while (s.threads[at].hidden)
                at = (at + 1) % s.threads.size();
            Demo::SampleThread &t = s.threads[at];
            m_at = std::max(m_at.addSecs(1), QDateTime::currentDateTimeUtc());
            s.addInbound(t, QStringLiteral("Новое сообщение %1").arg(n), m_at);
            leading = t.row.value("id").toString();
            Demo::publishInboxEvent(leading, QStringLiteral("inbound"));
        });
        return leading;
    }

private:
    Demo::SchoolThread m_school;
    QString m_token;
    QDateTime m_at;
};

void spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// Notes when a widget paints while `wanted` holds (what it shows is the
// awaited state).
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *widget) { widget->installEventFilter(this); }
    std::function<bool()> wanted;
    bool painted = false;
    const QElapsedTimer *clock = nullptr; // when set, paintedNs is read from it at the first such paint
    qint64 paintedNs = -1;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted && wanted && wanted()) {
            painted = true;
            if (clock)
                paintedNs = clock->nsecsElapsed();
        }
        return false;
    }
};

// Runs the event loop until no request, receive or pool job is under way
// (the event stream aside), over a few quiet passes in a row.
void settle()
{
    QElapsedTimer t;
    t.start();
    int quiet = 0;
    while (quiet < 3 && t.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        bool busy = Api::receivesUnderWay() > 0 || QThreadPool::globalInstance()->activeThreadCount() > 0;
#ifdef LUMERA_HAS_WORKER_POOL
        busy = busy || Lumera::workerPool()->activeThreadCount() > 0;
#endif
        for (const QNetworkReply *reply : Api::network().findChildren<QNetworkReply *>())
            busy = busy || (reply->isRunning() && reply->request().rawHeader("Accept") != "text/event-stream");
        if (busy) {
            quiet = 0;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        } else {
            ++quiet;
        }
    }
}

// The staff window as in the app: the payments page built (with `everySection`
// every section visited, as over a working day, each keeping its page), then
// the inbox page shown, its list taking every reloaded list; beside it the
// tray's menu of unread comments.
struct StaffWindow {
    Nav::MemoryDefaults defaults;
    Window::DashboardView view;
    std::unique_ptr<CommentsMenuBarView> tray;

    static Window::DashboardOptions options(Nav::MemoryDefaults *defaults)
    {
        Window::DashboardOptions o;
        o.defaults = defaults;
        return o;
    }

    explicit StaffWindow(Session &session, bool everySection = false) : view(session, options(&defaults))
    {
        view.resize(1440, 900);
        view.show();
        if (everySection) {
            tray = std::make_unique<CommentsMenuBarView>(session, [] {});
            for (const Nav::Section s : Nav::allSections) {
                view.setSection(s);
                QApplication::processEvents();
                settle(); // its first load in
            }
        }
        view.setSection(Window::Section::payments);
        QApplication::processEvents();
        view.sectionWidget(Window::Section::payments); // built now, not after the first paint
        view.setSection(Window::Section::inbox);
        QApplication::processEvents();
    }

    // The shown inbox page, or none when either page was not built.
    Inbox::InboxView *inbox() const
    {
        if (!view.findChild<Payments::PaymentsView *>())
            return nullptr;
        return view.findChild<Inbox::InboxView *>();
    }

    // How many sections have their page built.
    int sectionsBuilt() const
    {
        int n = 0;
        for (const Nav::Section s : Nav::allSections)
            n += view.sectionWidget(s) != nullptr;
        return n;
    }
};

// Signs the session's next start in with `token`.
void signInWith(const QString &token)
{
    auto keychain = std::make_shared<Platform::MemorySecretStore>();
    keychain->items.insert(QStringLiteral("mac_token"), token);
    AuthTokenStore::setStore(keychain);
}

QCoro::Task<void> loadThen(Session *session, bool *done)
{
    co_await session->load();
    *done = true;
}

// Runs the event loop until the session's start-up load is done.
void loadAll(Session &session)
{
    bool done = false;
    Lumera::launch(loadThen(&session, &done), "bench load");
    spinUntil([&] { return done; });
}

// Points the app's settings and keychain at `school`.
template<typename School>
void useSchool(School &school, bool fullWindow)
{
    Lumera::Config config;
    config.baseURL = school.baseUrl();
    config.schoolSlug = fullWindow ? QStringLiteral("demo") : QStringLiteral("bench");
    Lumera::Config::set(config);
    signInWith(school.token());
}

// The signed-in session and its staff window with the event stream open,
// ready for live events; `error` says why not.
template<typename School>
struct LiveRig {
    School &school;
    bool fullWindow;
    bool configured;
    Session session;
    std::unique_ptr<StaffWindow> window;
    Inbox::ThreadListModel *model = nullptr;
    std::unique_ptr<PaintWatch> listPaint;
    const char *error = nullptr;
    int events = 0;

    LiveRig(School &school, bool fullWindow) : school(school), fullWindow(fullWindow), configured((useSchool(school, fullWindow), true))
    {
#ifdef LUMERA_HAS_CACHE_WRITER
        session.cacheWriter().setIntervalMs(0); // every event's list is written
#endif
        session.setRefreshIntervalMs(3600 * 1000);
        if (fullWindow) {
            // About 4,000 payments on the payments page, as a real school's month.
            session.setPeriod(Session::Period::days90);
            loadAll(session);
        }
        window = std::make_unique<StaffWindow>(session, fullWindow);
        auto *inbox = window->inbox();
        if (!inbox) {
            error = "the inbox and payments pages were not built";
            return;
        }
        model = inbox->findChild<Inbox::ThreadListModel *>();
        listPaint = std::make_unique<PaintWatch>(inbox->list()->viewport());
        session.startAutoRefresh();
        spinUntil([&] { return session.sseConnected() && school.streaming() && model->rowCount() > 0; });
        if (!session.sseConnected())
            error = "no event stream";
    }
    ~LiveRig() { window.reset(); }
};

// What an event's iteration times: the GUI thread's busy time, the wall time
// until the cache file is written, or the wall time until the list has
// painted the event.
enum class Timed { busy, written, shown };

template<typename School>
void liveEventThroughSession(benchmark::State &state, LiveRig<School> &rig, Timed timed)
{
    const bool busyTime = timed == Timed::busy;
    if (rig.error) {
        state.SkipWithError(rig.error);
        return;
    }
    useSchool(rig.school, rig.fullWindow); // another benchmark may have run in between
    School &school = rig.school;
    Session &session = rig.session;
    Inbox::ThreadListModel *model = rig.model;
    PaintWatch &listPaint = *rig.listPaint;
    StaffWindow &window = *rig.window;

    BusyMeter meter;
    QString leading;
    double workSeconds = 0, waitSeconds = 0;
    long voluntary = 0, involuntary = 0;
    for (auto _ : state) {
        const int n = ++rig.events;
        bool applied = false;
        bool commentsDone = false;
        listPaint.painted = false;
        listPaint.wanted = [&] { return model->rowCount() > 0 && model->threadAt(0).id == leading; };
        const auto a = QObject::connect(&session, &Session::threadsChanged, model, [&] {
            applied = !session.threads().isEmpty() && session.threads().first().id == leading;
        });
        const auto c = QObject::connect(&session, &Session::ecItemsChanged, model, [&] {
            if (applied)
                commentsDone = true;
        });
        QElapsedTimer wall;
        wall.start();
        listPaint.clock = &wall;
        listPaint.paintedNs = -1;
        leading = school.event(n);
        // The school's own work on the event (run on its thread while this
        // one waits for it) is not the client's: the clock starts after it.
        meter.start();
        QEventLoop loop;
        // Busy time ends when the GUI thread has applied, painted and handed
        // the list to the cache writer and goes idle: checked as it is about
        // to sleep, so the wait adds no wake-ups of its own. The wall time
        // also waits for the file on the writer's thread.
        const auto uiDone = [&] {
#ifdef LUMERA_HAS_CACHE_WRITER
            const bool handedOver = !session.cacheWriter().hasPending();
#else
            const bool handedOver = true;
#endif
            return applied && commentsDone && handedOver && listPaint.painted;
        };
        const auto idle = QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                           &loop, [&] {
                                               if (busyTime && uiDone())
                                                   loop.quit();
                                           });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
#ifdef LUMERA_HAS_CACHE_WRITER
            const bool written = !session.cacheWriter().writing();
#else
            const bool written = true;
#endif
            if (timed == Timed::shown ? listPaint.painted : uiDone() && written)
                loop.quit();
        });

        if (!busyTime)
            poll.start(1);
        loop.exec();
        QObject::disconnect(idle);
        const double busy = meter.stopSeconds();
        workSeconds += meter.cpuSeconds();
        waitSeconds += std::max(0.0, busy - meter.cpuSeconds());
        voluntary += meter.voluntarySwitches();
        involuntary += meter.involuntarySwitches();
        const double elapsed = double(timed == Timed::shown ? listPaint.paintedNs : wall.nsecsElapsed()) / 1e9;
        listPaint.clock = nullptr;
#ifdef LUMERA_HAS_CACHE_WRITER
        session.cacheWriter().waitForWrites(); // the next event starts with the file written
#endif
        QObject::disconnect(a);
        QObject::disconnect(c);
        state.SetIterationTime(busyTime ? busy : elapsed);
        if (timed == Timed::shown)
            settle(); // the rest of the event's work (comments, cache) before the next
    }
    listPaint.wanted = nullptr; // it reads this frame; the window may outlive it
    // Per event: the GUI thread's running time and its waits inside its busy
    // time (ms), its stops there (waits for a lock, a page or a reply; put
    // off a core).
    const double events = std::max<double>(1, double(state.iterations()));
    state.counters["work_ms"] = workSeconds * 1000 / events;
    state.counters["wait_ms"] = waitSeconds * 1000 / events;
    state.counters["waits"] = double(voluntary) / events;
    state.counters["preempted"] = double(involuntary) / events;
    state.counters["dialogs"] = double(session.threads().size());
    state.counters["payments"] = double(session.payments().size());
    state.counters["comments"] = double(session.ecItems().size());
    state.counters["sections"] = double(window.sectionsBuilt());
}

// The loopback school and its window, kept per size for the repetitions and
// shared by the benchmarks below (an answer of 100,000 dialogs takes seconds
// to make).
struct LoopbackWindow {
    LoopbackSchool school;
    LiveRig<LoopbackSchool> rig;
    explicit LoopbackWindow(int dialogs) : school(dialogs), rig(school, false) {}
};
std::map<int, std::unique_ptr<LoopbackWindow>> loopbackWindows;

LiveRig<LoopbackSchool> &loopbackRig(int dialogs)
{
    auto &kept = loopbackWindows[dialogs];
    if (!kept)
        kept = std::make_unique<LoopbackWindow>(dialogs);
    return kept->rig;
}

void BM_LiveEventUiThread(benchmark::State &state)
{
    liveEventThroughSession(state, loopbackRig(int(state.range(0))), Timed::busy);
}

void BM_LiveEventWall(benchmark::State &state)
{
    liveEventThroughSession(state, loopbackRig(int(state.range(0))), Timed::written);
}

// From the school's event until the list has painted it: the stream read, the
// list received, mapped, prepared and applied, the first paint that shows it.
void BM_LiveEventShown(benchmark::State &state)
{
    liveEventThroughSession(state, loopbackRig(int(state.range(0))), Timed::shown);
}

// The same event in the window as a real school fills it: the demo school at
// the scale that lists N dialogs (rows with tags, avatars, messenger names),
// every section visited, the payments page holding a quarter's payments
// (about 4,000 at N = 10,000), the comments loaded. Goal: under 8 ms of the
// GUI thread's time (median).
//
// Generating that school and visiting every section takes minutes, so the
// school and the window are made at the first run and kept for the
// repetitions after it, as a window lives through a working day.
struct FullWindow {
    DemoSchoolServer school;
    LiveRig<DemoSchoolServer> rig;
    explicit FullWindow(int dialogs) : school(dialogs / 2000), rig(school, true) {}
};
std::map<int, std::unique_ptr<FullWindow>> fullWindows;

void BM_LiveEventFullWindow(benchmark::State &state)
{
    const int dialogs = int(state.range(0));
    auto &kept = fullWindows[dialogs];
    if (!kept)
        kept = std::make_unique<FullWindow>(dialogs);
    liveEventThroughSession(state, kept->rig, Timed::busy);
}

// Wheel steps handed to the window as the window system hands them over:
// posted to its native window from another thread (the window then finds the
// widget under the pointer), each timed from being posted until the end of
// the first repaint of the whole window (every widget marked dirty painted
// and the window's backing store flushed) after the window took it.
class StepDriver : public QObject {
public:
    using Clock = std::chrono::steady_clock;
    StepDriver(QWidget *window, int steps) : queued(size_t(steps)), shown(size_t(steps), -1), m_window(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~StepDriver() override { QCoreApplication::instance()->removeEventFilter(this); }
    std::vector<Clock::time_point> queued; // written by the sending thread before it posts
    std::vector<double> shown;             // ms from posted to painted, -1 not yet
    int painted = 0;
    int repaints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Wheel && watched == m_window->windowHandle()) {
            m_waiting.push_back(m_taken++);
            return false;
        }
        // The whole window's repaint runs on the update request to the
        // window (or to its native window): delivered here, the clock read
        // when it has ended.
        if (e->type() != QEvent::UpdateRequest || m_waiting.empty() || m_painting
            || (watched != m_window && watched != m_window->windowHandle()))
            return false;
        m_painting = true;
        QCoreApplication::sendEvent(watched, e);
        m_painting = false;
        ++repaints;
        const auto now = Clock::now();
        for (const int i : m_waiting)
            shown[size_t(i)] = std::chrono::duration<double, std::milli>(now - queued[size_t(i)]).count();
        painted += int(m_waiting.size());
        m_waiting.clear();
        return true;
    }

private:
    QWidget *m_window;
    std::vector<int> m_waiting;
    int m_taken = 0;
    bool m_painting = false;
};

// Scrolling the inbox list in the full window (the kept one of
// BM_LiveEventFullWindow: the demo school's rows, every section built)
// while live events arrive (range 1) or not (range 0, the floor).
void BM_ScrollWhileLive(benchmark::State &state)
{
    const int dialogs = int(state.range(0));
    const bool live = state.range(1) != 0;
    auto &kept = fullWindows[dialogs];
    if (!kept)
        kept = std::make_unique<FullWindow>(dialogs);
    LiveRig<DemoSchoolServer> &rig = kept->rig;
    if (rig.error) {
        state.SkipWithError(rig.error);
        return;
    }
    useSchool(rig.school, rig.fullWindow);
    QWidget &window = rig.window->view;
    QListView *list = rig.window->inbox()->list();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    settle();
    // The pointer over the middle of the list, in the window's coordinates.
    const QPoint at = list->viewport()->mapTo(&window, list->viewport()->rect().center());
    const QPoint global = window.mapToGlobal(at);
    QWindow *native = window.windowHandle();

    constexpr int kSteps = 600;           // ten seconds of scrolling
    constexpr auto kStepEvery = std::chrono::microseconds(16667);
    constexpr int kEventEverySteps = 15;  // a live event every quarter second
    std::vector<double> all;
    int moved = 0;
    int repaints = 0;
    int events = 0;
    const auto counting = QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, list, [&] { ++moved; });
    for (auto _ : state) {
        StepDriver driver(&window, kSteps);
        std::thread sender([&] {
            const auto start = StepDriver::Clock::now();
            for (int i = 0; i < kSteps; ++i) {
                std::this_thread::sleep_until(start + i * kStepEvery);
                if (live && i % kEventEverySteps == 0) {
                    rig.school.event(++rig.events);
                    ++events;
                }
                // Ten steps down, ten up: the list always has room to move.
                driver.queued[size_t(i)] = StepDriver::Clock::now();
                QCoreApplication::postEvent(native, new QWheelEvent(at, global, QPoint(), QPoint(0, (i / 10) % 2 ? 120 : -120),
                                                                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
            }
        });
        spinUntil([&] { return driver.painted >= kSteps; });
        sender.join();
        settle(); // the last events' loads in before the next run
        repaints += driver.repaints;
        std::vector<double> shown = driver.shown;
        if (std::count(shown.begin(), shown.end(), -1.0) > 0) {
            state.SkipWithError("a step was never painted");
            return;
        }
        std::sort(shown.begin(), shown.end());
        const double p99 = shown[size_t(double(shown.size() - 1) * 0.99)];
        state.SetIterationTime(p99 / 1000.0);
        all.insert(all.end(), shown.begin(), shown.end());
    }
    QObject::disconnect(counting);
    std::sort(all.begin(), all.end());
    const auto q = [&](double f) { return all.empty() ? 0.0 : all[size_t(double(all.size() - 1) * f)]; };
    state.counters["p50_ms"] = q(0.5);
    state.counters["p99_ms"] = q(0.99);
    state.counters["max_ms"] = all.empty() ? 0.0 : all.back();
    state.counters["events"] = events;
    state.counters["moved"] = moved;       // steps that scrolled the list (each should)
    state.counters["repaints"] = repaints; // whole-window repaints that showed steps
    state.counters["dialogs"] = double(rig.session.threads().size());
}

// The floor: the bare parse of the same answer's bytes.
void BM_InboxParseFloor(benchmark::State &state)
{
    const QByteArray body = inboxBody(int(state.range(0)), 100, 1);
    for (auto _ : state) {
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        benchmark::DoNotOptimize(doc.object().size());
    }
}

QJsonDocument parseOnly(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes);
}

constexpr char kParseOne[] = "--parse-once=";

// The child's job: the answer in this file parsed once by QJsonDocument on a
// worker and handed back, as the client maps it (Api::mapOffThread), in a
// heap that has done nothing else; its nanoseconds on stdout.
int parseOnce(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = in.readAll();
    QCoro::waitFor(Api::mapOffThread(&parseOnly, QByteArray("[]"))); // the worker is up
    QElapsedTimer t;
    t.start();
    const QJsonDocument doc = QCoro::waitFor(Api::mapOffThread(&parseOnly, bytes));
    const qint64 ns = t.nsecsElapsed();
    if (doc.object().value(QStringLiteral("items")).toArray().isEmpty())
        return 1;
    std::printf("%lld\n", static_cast<long long>(ns));
    std::fflush(stdout);
    return 0;
}

// The floor of a live event at N dialogs: the raw parse of the same answer
// on a worker, each iteration in a fresh process of its own (this program,
// --parse-once=<file>), beside the benchmarks above in the same run.
void BM_InboxParseFloorFresh(benchmark::State &state)
{
    static std::map<int, std::unique_ptr<QTemporaryFile>> files;
    auto &file = files[int(state.range(0))];
    if (!file) {
        file = std::make_unique<QTemporaryFile>();
        if (!file->open() || file->write(inboxBody(int(state.range(0)), 100, 1)) < 0 || !file->flush()) {
            state.SkipWithError("the answer's file was not written");
            return;
        }
    }
    const QStringList args{QLatin1String(kParseOne) + file->fileName()};
    for (auto _ : state) {
        QProcess one;
        one.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        one.start(QCoreApplication::applicationFilePath(), args);
        bool ok = one.waitForFinished(300000) && one.exitStatus() == QProcess::NormalExit && one.exitCode() == 0;
        const qint64 ns = ok ? one.readAllStandardOutput().trimmed().toLongLong(&ok) : 0;
        if (!ok) {
            state.SkipWithError("the parse's process failed");
            break;
        }
        state.SetIterationTime(double(ns) / 1e9);
    }
}

} // namespace

BENCHMARK(BM_InboxParseFloorFresh)->Arg(10000)->Arg(50000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LiveEventUiThread)->Arg(10000)->Arg(50000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(16);
BENCHMARK(BM_LiveEventWall)->Arg(10000)->Arg(50000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_LiveEventShown)->Arg(10000)->Arg(50000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
// The least of the repetitions beside their median.
static double least(const std::vector<double> &v)
{
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

BENCHMARK(BM_LiveEventFullWindow)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(120)->ComputeStatistics("min", least);
BENCHMARK(BM_ScrollWhileLive)->Args({10000, 1})->Args({10000, 0})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_InboxParseFloor)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", least);
BENCHMARK(PlainScan)->Unit(benchmark::kMillisecond);
BENCHMARK(ListFilter)->Unit(benchmark::kMillisecond);
BENCHMARK(ListLiveEvent)->Unit(benchmark::kMillisecond);
BENCHMARK(ListLiveEventQuery)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The allocator as the app sets it up, before any thread starts (the
    // GUI thread shares its arena with the workers).
    Bench::tuneAsTheApp(); // as the app starts
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kParseOne, sizeof kParseOne - 1) == 0) {
            QCoreApplication app(argc, argv);
            return parseOnce(QString::fromLocal8Bit(argv[i] + sizeof kParseOne - 1));
        }
    }
    // The plain Unix event dispatcher reports every wake-up and sleep.
    qputenv("QT_NO_GLIB", "1");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("LumeraBench"));
    QCoreApplication::setApplicationName(QStringLiteral("lumera-bench"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path() + QStringLiteral("/config"));
    auto keychain = std::make_shared<Platform::MemorySecretStore>();
    keychain->items.insert(QStringLiteral("mac_token"), QStringLiteral("bench-token"));
    AuthTokenStore::setStore(keychain);
    QSettings().setValue(QStringLiteral("mac_role"), QStringLiteral("admin"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    fullWindows.clear(); // before the application object goes
    loopbackWindows.clear();
    benchmark::Shutdown();
    return 0;
}
