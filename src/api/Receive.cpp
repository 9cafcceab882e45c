#include "api/Api.h"

#include "api/OffThread.h"
#include "api/TokenRejections.h"
#include "api/Transfer.h"
#include "base/Config.h"
#include "base/Launch.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace Api {

namespace {

using Outcome = detail::Outcome<Response>;

// Calls between their start on the GUI thread and their return there.
int g_underWay = 0;

struct UnderWay {
    UnderWay() { ++g_underWay; }
    ~UnderWay() { --g_underWay; }
    UnderWay(const UnderWay &) = delete;
    UnderWay &operator=(const UnderWay &) = delete;
};

// The thread on which large answers are received and read, with a network
// manager of its own. It lives from the first such read until the
// application object goes.
class NetworkThread {
public:
    NetworkThread()
    {
        m_thread.setObjectName(QStringLiteral("lumera-network"));
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_network = newNetworkManager();
                setThreadNetwork(m_network);
                Lumera::Config::setThreadCopy(&m_config);
            },
            Qt::BlockingQueuedConnection);
    }
    ~NetworkThread()
    {
        abortAll();
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                setThreadNetwork(nullptr);
                Lumera::Config::setThreadCopy(nullptr);
                delete m_network;
                m_network = nullptr;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    NetworkThread(const NetworkThread &) = delete;
    NetworkThread &operator=(const NetworkThread &) = delete;

    QObject *context() { return &m_context; }
    // On the network thread: the settings the next call is sent with, as the
    // GUI thread had them when the call was made.
    void useConfig(const Lumera::Config &config) { m_config = config; }
    QNetworkAccessManager &network() { return *m_network; }

    void abortAll()
    {
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                for (QNetworkReply *reply : m_network->findChildren<QNetworkReply *>())
                    abortIfRunning(reply);
            },
            Qt::BlockingQueuedConnection);
    }

private:
    QThread m_thread;
    QObject m_context;
    QNetworkAccessManager *m_network = nullptr;
    Lumera::Config m_config;
};

NetworkThread *g_networkThread = nullptr;

void stopNetworkThread()
{
    delete g_networkThread;
    g_networkThread = nullptr;
}

// On the GUI thread only.
NetworkThread &networkThread()
{
    if (!g_networkThread) {
        g_networkThread = new NetworkThread();
        qAddPostRoutine(&stopNetworkThread);
    }
    return *g_networkThread;
}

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

// Runs on the network thread: the whole call, redirects and limits included;
// what it returns or throws goes back to the GUI thread.
QCoro::Task<void> receiveThere(Request request, std::shared_ptr<Arrival> arrival)
{
    Outcome outcome;
    try {
        Response response = co_await send(std::move(request));
        outcome.value.emplace(std::move(response));
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    // Copies, not moves, into the lambda: g++ 12 mishandles a coroutine's
    // parameters moved into a capture.
    const std::shared_ptr<Arrival> waiting = arrival;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [arrival = waiting, outcome] {
        if (arrival->done)
            return;
        arrival->outcome = outcome;
        arrive(arrival);
    });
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
    const UnderWay underWay;
    // Rejected tokens are reported from the GUI thread's object.
    TokenRejections::instance();
    NetworkThread &thread = networkThread();
    QObject *const context = thread.context();

    // The caller's cancellation is a GUI-thread object: the network thread gets
    // one of its own, cancelled there when the caller's is.
    const Cancellation callers = r.cancel;
    const Cancellation there;
    r.cancel = there;
    auto arrival = std::make_shared<Arrival>();
    const quint64 hook = callers.onCancel([context, there, arrival] {
        QMetaObject::invokeMethod(context, [there] { there.cancel(); });
        arrive(arrival);
    });
    const Lumera::Config config = Lumera::Config::instance();
    const Request request = r;
    QMetaObject::invokeMethod(context, [&thread, config, request, arrival] {
        thread.useConfig(config);
        Lumera::launch(receiveThere(request, arrival), "receive");
    });
    AwaitArrival landed{arrival.get()};
    co_await landed;
    callers.removeHook(hook);
    if (callers.isCancelled())
        throw Cancelled();
    if (!arrival->outcome) // the network thread ended before the call did
        throw Lumera::TransportError::fromNetwork(QNetworkReply::OperationCanceledError,
                                                  QStringLiteral("network thread stopped"));
    Outcome outcome = std::move(*arrival->outcome);
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return std::move(*outcome.value);
}

void abortReceiving()
{
    if (g_networkThread)
        g_networkThread->abortAll();
}

int receivesUnderWay()
{
    return g_underWay;
}

QNetworkAccessManager &receivingNetwork()
{
    return networkThread().network();
}

} // namespace Api
