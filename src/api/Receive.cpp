#include "api/Api.h"

#include "api/OffThread.h"
#include "api/TokenRejections.h"
#include "api/Transfer.h"
#include "base/Launch.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QFuture>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPromise>
#include <QThread>
#include <memory>

namespace Api {

namespace {

using Outcome = detail::Outcome<Response>;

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

// Runs on the network thread: the whole call, redirects and limits included,
// with what it returns or throws kept for the caller.
QCoro::Task<void> receiveThere(Request request, std::shared_ptr<QPromise<Outcome>> promise)
{
    Outcome outcome;
    try {
        Response response = co_await send(std::move(request));
        outcome.value.emplace(std::move(response));
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    promise->addResult(std::move(outcome));
    promise->finish();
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
    // Rejected tokens are reported from the GUI thread's object.
    TokenRejections::instance();
    NetworkThread &thread = networkThread();
    QObject *const context = thread.context();

    // The caller's cancellation is a GUI-thread object: the network thread gets
    // one of its own, cancelled there when the caller's is.
    const Cancellation callers = r.cancel;
    const Cancellation there;
    r.cancel = there;
    const quint64 hook = callers.onCancel([context, there] {
        QMetaObject::invokeMethod(context, [there] { there.cancel(); });
    });

    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(context, [request = std::move(r), promise]() mutable {
        Lumera::launch(receiveThere(std::move(request), std::move(promise)), "receive");
    });
    QFuture<void> finished(future);
    co_await finished;
    callers.removeHook(hook);
    if (callers.isCancelled())
        throw Cancelled();
    if (future.resultCount() == 0) // the network thread ended before the call did
        throw Lumera::TransportError::fromNetwork(QNetworkReply::OperationCanceledError,
                                                  QStringLiteral("network thread stopped"));
    Outcome outcome = future.takeResult();
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return std::move(*outcome.value);
}

void abortReceiving()
{
    if (g_networkThread)
        g_networkThread->abortAll();
}

QNetworkAccessManager &receivingNetwork()
{
    return networkThread().network();
}

} // namespace Api
