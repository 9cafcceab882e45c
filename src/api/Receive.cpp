#include "api/Api.h"

#include "api/OffThread.h"
#include "api/TokenRejections.h"
#include "api/Transfer.h"
#include "base/Config.h"
#include "base/Launch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Api {

namespace {

using Outcome = detail::Outcome<Response>;

// Where a call's outcome meets its waiting coroutine, on the GUI thread. The
// coroutine resumes once: when the outcome arrives, or at once when its caller
// cancels (as an aborted reply resumes send() within cancel()).
struct Arrival {
    std::coroutine_handle<> waiting;
    bool done = false;
    std::optional<Outcome> outcome;
};

void arrive(const std::shared_ptr<Arrival> &arrival)
{
    if (arrival->done)
        return;
    arrival->done = true;
    if (std::coroutine_handle<> waiting = std::exchange(arrival->waiting, {}))
        waiting.resume();
}

// Holds a plain pointer and is awaited as a named variable: g++ 12 may
// destroy a temporary of a co_await expression twice.
struct AwaitArrival {
    Arrival *arrival;
    bool await_ready() const noexcept { return arrival->done; }
    void await_suspend(std::coroutine_handle<> waiting) noexcept { arrival->waiting = waiting; }
    void await_resume() const noexcept {}
};

// The calls between their start on the GUI thread and their return there.
std::map<Arrival *, std::weak_ptr<Arrival>> g_underWay;

struct UnderWay {
    explicit UnderWay(const std::shared_ptr<Arrival> &arrival) : key(arrival.get()) { g_underWay.emplace(key, arrival); }
    ~UnderWay() { g_underWay.erase(key); }
    UnderWay(const UnderWay &) = delete;
    UnderWay &operator=(const UnderWay &) = delete;
    Arrival *key;
};

// Every call still waiting, held while they are ended (ending one may start
// or end others).
std::vector<std::shared_ptr<Arrival>> waitingCalls()
{
    std::vector<std::shared_ptr<Arrival>> calls;
    for (const auto &[key, weak] : g_underWay)
        if (std::shared_ptr<Arrival> arrival = weak.lock())
            calls.push_back(std::move(arrival));
    return calls;
}

class NetworkThread;
QCoro::Task<void> receiveThere(NetworkThread *thread, Request request, std::shared_ptr<Arrival> arrival);

// The thread on which large answers are received and read, with a network
// manager of its own. It lives from the first such read until stop(): at exit,
// while the application object still exists.
class NetworkThread {
public:
    NetworkThread()
    {
        m_thread.setObjectName(QStringLiteral("lumera-network"));
        m_thread.start();
        m_context.moveToThread(&m_thread);
        // Not waited for: the calls posted after it run after it there, and
        // a start on a busy machine does not stand still until the new
        // thread has had its first turn.
        QMetaObject::invokeMethod(&m_context, [this] {
            m_network = newNetworkManager();
            setThreadNetwork(m_network);
            Lumera::Config::setThreadCopy(&m_config);
            m_made.release();
        });
    }
    ~NetworkThread() { stop(); }
    NetworkThread(const NetworkThread &) = delete;
    NetworkThread &operator=(const NetworkThread &) = delete;

    // GUI thread: the thread's manager, once it has been made there.
    QNetworkAccessManager &network()
    {
        m_made.acquire();
        m_made.release();
        return *m_network;
    }

    // GUI thread: the call goes to the network thread with the settings as
    // the GUI thread has them now.
    void start(const Request &request, const std::shared_ptr<Arrival> &arrival)
    {
        const Lumera::Config config = Lumera::Config::instance();
        QMetaObject::invokeMethod(&m_context, [this, config, request, arrival] {
            m_config = config;
            ++m_running;
            Lumera::launch(receiveThere(this, request, arrival), "receive");
        });
    }
    // GUI thread: cancels the call's own handle on the network thread.
    void cancel(const Cancellation &there)
    {
        QMetaObject::invokeMethod(&m_context, [there] { there.cancel(); });
    }

    // Network thread, at the end of each call: its outcome goes to the GUI
    // thread's inbox.
    void finished(const std::shared_ptr<Arrival> &arrival, const Outcome &outcome)
    {
        QMetaObject::invokeMethod(m_inbox.get(), [arrival, outcome] {
            if (arrival->done)
                return;
            arrival->outcome = outcome;
            arrive(arrival);
        });
        if (--m_running == 0 && m_drained)
            m_drained();
    }

    // GUI thread. The calls under way are aborted and run to their end, the
    // manager goes, and the thread ends: nothing is posted from it after this.
    // Their outcomes wait in the inbox until dropArrived().
    void stop()
    {
        if (!m_thread.isRunning())
            return;
        QMetaObject::invokeMethod(
            &m_context, [this] { drain(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // GUI thread, after stop(): the outcomes that arrived are dropped unseen.
    void dropArrived() { m_inbox.reset(); }

private:
    // Network thread. An aborted reply finishes at once and its call ends;
    // a reply whose failure was already known finishes from the event loop,
    // which runs here until the last call has ended (a long guard against a
    // call that never would).
    void drain()
    {
        for (QNetworkReply *reply : m_network->findChildren<QNetworkReply *>())
            abortIfRunning(reply);
        if (m_running > 0) {
            QEventLoop loop;
            m_drained = [&loop] { loop.quit(); };
            QTimer::singleShot(kDrainGuardMs, &loop, &QEventLoop::quit);
            loop.exec();
            m_drained = nullptr;
        }
        setThreadNetwork(nullptr);
        Lumera::Config::setThreadCopy(nullptr);
        delete m_network;
        m_network = nullptr;
    }

    static constexpr int kDrainGuardMs = 30000;

    QThread m_thread;
    QObject m_context;
    std::unique_ptr<QObject> m_inbox = std::make_unique<QObject>();
    QNetworkAccessManager *m_network = nullptr;
    QSemaphore m_made; // released once m_network is made
    Lumera::Config m_config;
    // Network thread only.
    int m_running = 0;
    std::function<void()> m_drained;
};

NetworkThread *g_networkThread = nullptr;
bool g_stopped = false;

// No more calls are taken, the thread ends, and an answer that came in just
// before is dropped unseen: no work starts from it at exit.
void haltNetworkThread()
{
    g_stopped = true;
    if (!g_networkThread)
        return;
    g_networkThread->stop();
    g_networkThread->dropArrived();
}

// At the application object's end, when stopReceiving() was not called: the
// thread stops, and the calls still waiting are never resumed (their callers
// are going with the application).
void stopAtExit()
{
    haltNetworkThread();
    if (!g_networkThread)
        return;
    for (const std::shared_ptr<Arrival> &arrival : waitingCalls()) {
        arrival->done = true;
        arrival->waiting = {};
    }
    delete g_networkThread;
    g_networkThread = nullptr;
}

// On the GUI thread only.
NetworkThread &networkThread()
{
    if (!g_networkThread) {
        g_networkThread = new NetworkThread();
        qAddPostRoutine(&stopAtExit);
    }
    return *g_networkThread;
}

// Runs on the network thread: the whole call, redirects and limits included;
// what it returns or throws goes back to the GUI thread.
QCoro::Task<void> receiveThere(NetworkThread *thread, Request request, std::shared_ptr<Arrival> arrival)
{
    Outcome outcome;
    try {
        Response response = co_await send(std::move(request));
        outcome.value.emplace(std::move(response));
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    thread->finished(arrival, outcome);
}

Lumera::TransportError stoppedFailure()
{
    return Lumera::TransportError::fromNetwork(QNetworkReply::OperationCanceledError,
                                               QStringLiteral("network thread stopped"));
}

bool isPlainRead(const Request &r)
{
    return r.method == "GET" && r.body.isEmpty() && !r.bodyDevice && !r.multipart;
}

} // namespace

QCoro::Task<Response> receive(Request r)
{
    if (!isPlainRead(r)) {
        Response response = co_await send(std::move(r));
        co_return response;
    }
    r.cancel.check();
    requestUrl(r.path); // a path that does not form fails here, as in send()
    if (g_stopped)
        throw stoppedFailure();
    // Rejected tokens are reported from the GUI thread's object.
    TokenRejections::instance();
    NetworkThread &thread = networkThread();

    // The caller's cancellation is a GUI-thread object: the network thread gets
    // one of its own, cancelled there when the caller's is.
    const Cancellation callers = r.cancel;
    const Cancellation there;
    r.cancel = there;
    auto arrival = std::make_shared<Arrival>();
    const UnderWay underWay(arrival);
    const quint64 hook = callers.onCancel([there, arrival] {
        if (!g_stopped && g_networkThread)
            g_networkThread->cancel(there);
        arrive(arrival);
    });
    thread.start(r, arrival);
    AwaitArrival landed{arrival.get()};
    co_await landed;
    callers.removeHook(hook);
    if (callers.isCancelled())
        throw Cancelled();
    if (!arrival->outcome) // the network thread stopped before the call ended
        throw stoppedFailure();
    Outcome outcome = std::move(*arrival->outcome);
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return std::move(*outcome.value);
}

void stopReceiving()
{
    if (g_stopped)
        return;
    haltNetworkThread();
    // Every call still waiting ends as stopped.
    for (const std::shared_ptr<Arrival> &arrival : waitingCalls())
        arrive(arrival);
}

int receivesUnderWay()
{
    return int(g_underWay.size());
}

QNetworkAccessManager &receivingNetwork()
{
    return networkThread().network();
}

} // namespace Api
