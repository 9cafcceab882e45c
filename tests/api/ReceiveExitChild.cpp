// A client process that has reads waiting on the network thread for a server
// that never answers, and ends the way the app does while they wait. Half of
// the reads hang on a cancellation that outlives the application object, as a
// long-lived store's would, and is cancelled after it. Exit code 0: every
// read ended while the application object lived, none after it (with the
// argument "unstopped": none ended at all, and the process still ends cleanly).
#include "StubServer.h"
#include "api/Api.h"
#include "api/Cancel.h"
#include "base/Launch.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

// As many as the network manager sends to one host at once.
constexpr int kReads = 6;
constexpr int kHangGuardMs = 60000;

int g_ended = 0;
bool g_appGone = false;

QCoro::Task<void> read(Api::Cancellation cancel)
{
    Api::Request r = Api::request(QStringLiteral("/api/admin/inbox"), QStringLiteral("t"));
    r.cancel = cancel;
    try {
        auto task = Api::receive(std::move(r));
        co_await std::move(task);
    } catch (...) {
    }
    if (g_appGone) {
        std::fprintf(stderr, "a read resumed after the application object went\n");
        std::abort();
    }
    ++g_ended;
}

// Cancelled at the program's end, after the application object.
struct CancelledAtTheEnd {
    Api::Cancellation cancel;
    ~CancelledAtTheEnd()
    {
        g_appGone = true;
        cancel.cancel();
    }
} g_lateCancel;

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int arrived = 0;
    QEventLoop allArrived;
    TestSupport::StubServer stub;
    stub.onRaw("GET", "/api/admin/inbox", [&arrived, &allArrived](const Httpd::Request &, Httpd::Responder *) {
        if (++arrived == kReads)
            allArrived.quit();
    });
    stub.makeCurrent();
    for (int i = 0; i < kReads; ++i)
        Lumera::launch(read(i % 2 ? g_lateCancel.cancel : Api::Cancellation()), "exit read");
    QTimer::singleShot(kHangGuardMs, &allArrived, &QEventLoop::quit);
    allArrived.exec();
    if (arrived != kReads) {
        std::fprintf(stderr, "%d of %d reads reached the server\n", arrived, kReads);
        return 4;
    }

    // "unstopped": a program that never stops the network thread itself; its
    // reads are left waiting and the application object's end stops it.
    if (app.arguments().value(1) != QLatin1String("unstopped")) {
        Api::stopReceiving();
        if (g_ended != kReads) {
            std::fprintf(stderr, "%d of %d reads still waiting\n", kReads - g_ended, kReads);
            return 3;
        }
    }
    std::printf("ended %d\n", g_ended);
    return 0;
}
