// Every way the client reads a transfer against answers cut in every way
// (and whole ones beside them), many rounds each, sent after the request and
// in the race of a server that answers as soon as the connection opens.
// Counts, per row: cut answers taken as whole (and whole ones returned
// shorter), what a cache kept of a cut answer, whole answers that failed,
// and reads that waited past 5 s. "at once, gone" closes as soon as it has
// answered: the request then meets a closed socket, which resets the
// connection, and a large answer then fails in every try.
//
//     build/bench/cut_transfers_probe [rounds per row, default 20] [answer]
//
// `answer`: only the rows whose answer's name holds it ("reset", "close").
//
// Exits 1 when a cut answer was taken as whole or kept, or a read waited.
#include "AppStart.h"
#include "CutPaths.h"
#include "CutServer.h"

#include <QApplication>
#include <QBuffer>
#include <QCoroTask>
#include <QEventLoop>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>

using namespace TestSupport;

namespace {

PathOutcome run(QCoro::Task<PathOutcome> task)
{
    PathOutcome out;
    QEventLoop loop;
    bool done = false;
    QCoro::connect(std::move(task), &loop, [&](const PathOutcome &o) {
        out = o;
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec();
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    Bench::tuneAsTheApp(); // as the app starts
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir scratch;

    struct Body {
        const char *name;
        QByteArray json;
        QByteArray picture;
    };
    const Body bodies[] = {{"small", itemsJson(1), noisePicture(8)}, {"383 KB", itemsJson(4500), noisePicture(330)}};

    CutServer server;
    int cutTakenWhole = 0, cutKept = 0, cutRounds = 0, wholeFailed = 0, wholeShort = 0, wholeRounds = 0, waited = 0;
    int round = 0;
    std::printf("%-8s %-38s %-17s %-24s %6s %6s %6s %6s %6s %7s\n", "body", "answer", "sent", "path", "rounds",
                "whole", "failed", "wrong", "kept", "max ms");
    for (const Body &body : bodies) {
        for (CutServer::Kind kind : CutServer::kKinds) {
            if (!QString::fromUtf8(CutServer::name(kind)).contains(only))
                continue;
            for (CutServer::When when :
                 {CutServer::When::afterRequest, CutServer::When::atOnce, CutServer::When::atOnceAndGone}) {
                for (ReadPath path : kReadPaths) {
                    const QByteArray expected = readsPicture(path) ? body.picture : body.json;
                    server.setAnswer(CutServer::answer(kind, expected, when,
                                                       readsPicture(path) ? "image/png" : "application/json"));
                    int whole = 0, failed = 0, wrong = 0, kept = 0, shorter = 0;
                    qint64 maxMs = 0;
                    for (int i = 0; i < rounds; ++i) {
                        const PathOutcome o = run(readThrough(path, server.baseUrl(), expected, scratch.path(), ++round));
                        maxMs = std::max(maxMs, o.ms);
                        waited += o.ms > 5000;
                        const bool cache = path == ReadPath::attachmentCache || path == ReadPath::avatarCache;
                        const bool right = cache ? o.succeeded && o.keptWhole : o.succeeded && o.body == expected;
                        if (CutServer::isWhole(kind)) {
                            ++wholeRounds;
                            whole += right;
                            failed += !o.succeeded;
                            shorter += o.succeeded && !right;
                            wholeFailed += !o.succeeded;
                            wholeShort += o.succeeded && !right;
                        } else {
                            ++cutRounds;
                            failed += !o.succeeded;
                            wrong += o.succeeded;
                            kept += o.kept;
                            cutTakenWhole += o.succeeded;
                            cutKept += o.kept;
                        }
                    }
                    // wrong: a cut answer taken as whole, or a whole one returned shorter.
                    std::printf("%-8s %-38s %-17s %-24s %6d %6d %6d %6d %6d %7lld\n", body.name, CutServer::name(kind),
                                CutServer::name(when), name(path), rounds, whole, failed, wrong + shorter, kept,
                                static_cast<long long>(maxMs));
                    std::fflush(stdout);
                }
            }
        }
    }
    std::printf("\ncut answers: %d, taken as whole: %d, kept by a cache: %d\n", cutRounds, cutTakenWhole, cutKept);
    std::printf("whole answers: %d, failed: %d, returned shorter: %d\nreads that waited past 5 s: %d\n", wholeRounds,
                wholeFailed, wholeShort, waited);
    return cutTakenWhole == 0 && cutKept == 0 && wholeShort == 0 && waited == 0 ? 0 : 1;
}
