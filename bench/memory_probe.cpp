// Peak resident memory of one process, for bench/memory.sh:
//   memory_probe bare            an application showing an empty window
//   memory_probe client <url>    the staff window against the demo school at
//                                <url>: signed in as staff, every section
//                                visited and its loads awaited
// The client starts as the app's main() does (allocator settings,
// translations); the bare window stays a plain Qt application.
// Prints one line of JSON (and, with LUMERA_MEMORY_VERBOSE set, on stderr: the
// resident memory by kind at each stage, the widgets of each built section,
// the largest mappings, resident memory per file and the answer bytes per
// path): the peak resident
// size (VmHWM) in KiB and, for the client, the answer bytes received, the
// size of the disk caches written, the peak at two earlier points (signed in with the start-up loads done, no
// window yet; the window shown on its first section) and what is resident
// right after the visit, every visited section still alive.
#include "AppStart.h"
#include "ProbeSupport.h"

#include "api/Api.h"
#include "base/Config.h"
#include "ArenaOverride.h"
#include "platform/SecretStore.h"
#include "shell/AuthTokenStore.h"
#include "root/DashboardView.h"
#include "shell/Session.h"
#include "window/NavNames.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using Bench::spin;
using Bench::statusKiB;

// The mappings of /proc/self/smaps holding at least `minKiB` resident, the
// largest first: "rss KiB  size KiB  perms  name" (anonymous ones as [anon]).
void printLargeMappings(qint64 minKiB)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return;
    struct Mapping {
        QByteArray head;
        qint64 sizeKiB = 0;
        qint64 rssKiB = 0;
    };
    QList<Mapping> all;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 5 && words.at(0).contains('-') && !words.at(0).endsWith(':')) {
            const QByteArray name = words.size() >= 6 ? words.at(5) : QByteArray("[anon]");
            all.append({words.at(1) + "  " + name, 0, 0});
        } else if (!all.isEmpty() && words.value(0) == "Size:") {
            all.last().sizeKiB = words.value(1).toLongLong();
        } else if (!all.isEmpty() && words.value(0) == "Rss:") {
            all.last().rssKiB = words.value(1).toLongLong();
        }
    }
    std::sort(all.begin(), all.end(), [](const Mapping &a, const Mapping &b) { return a.rssKiB > b.rssKiB; });
    for (const Mapping &m : all)
        if (m.rssKiB >= minKiB)
            std::fprintf(stderr, "%8lld %8lld  %s\n", static_cast<long long>(m.rssKiB),
                         static_cast<long long>(m.sizeKiB), m.head.constData());
    // Files summed over their mappings.
    QMap<QByteArray, qint64> files;
    for (const Mapping &m : all)
        if (m.head.contains('/'))
            files[m.head.mid(m.head.indexOf('/'))] += m.rssKiB;
    std::fprintf(stderr, "resident KiB per file (%lld KiB or more):\n", static_cast<long long>(minKiB / 4));
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        if (it.value() >= minKiB / 4)
            std::fprintf(stderr, "%8lld  %s\n", static_cast<long long>(it.value()), it.key().constData());
}

qint64 peakResidentKiB()
{
    return statusKiB("VmHWM:");
}

// With LUMERA_MEMORY_VERBOSE: what is resident now.
void printResidentParts(const char *stage)
{
    if (qEnvironmentVariableIsSet("LUMERA_MEMORY_VERBOSE"))
        Bench::printResidentParts(stage);
}

// Answers counted as they finish on the shared network manager.
struct Traffic {
    qint64 replies = 0;
    qint64 bytes = 0;
    QElapsedTimer sinceLast;
    QMap<QString, qint64> byPath; // answer bytes per path, for LUMERA_MEMORY_VERBOSE
};

// Waits until no answer has finished for `quietMs` (and at least that long).
void settle(const Traffic &traffic, int quietMs, int capMs)
{
    QElapsedTimer t;
    t.start();
    spin([&] { return t.elapsed() >= quietMs && traffic.sinceLast.elapsed() >= quietMs; }, capMs);
}

qint64 folderBytes(const QString &path)
{
    qint64 total = 0;
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

int bare()
{
    QWidget w;
    w.resize(1280, 800);
    w.show();
    w.repaint();
    spin([] { return false; }, 1500);
    printResidentParts("bare window");
    std::printf("{\"mode\":\"bare\",\"vmhwmKiB\":%lld}\n", static_cast<long long>(peakResidentKiB()));
    return 0;
}

int client(const QString &baseUrl)
{
    Bench::useDemoSchool(baseUrl);

    Traffic traffic;
    traffic.sinceLast.start();
    const auto count = [&traffic](const QString &path, qint64 bytes) {
        traffic.bytes += bytes;
        traffic.byPath[path] += bytes;
        ++traffic.replies;
        traffic.sinceLast.restart();
        if (qEnvironmentVariableIsSet("LUMERA_MEMORY_VERBOSE"))
            std::fprintf(stderr, "answer %lld bytes %s (resident %lld KiB)\n", static_cast<long long>(bytes),
                         qPrintable(path), static_cast<long long>(statusKiB("VmRSS:")));
    };
    // Counted before the caller reads the body: the length header, else what waits to be read.
    const auto answerBytes = [](QNetworkReply *reply) {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        return length.isValid() ? length.toLongLong() : reply->bytesAvailable();
    };
    QObject::connect(&Api::network(), &QNetworkAccessManager::finished, [count, answerBytes](QNetworkReply *reply) {
        count(reply->url().path(), answerBytes(reply));
    });
    // The large answers arrive on the network thread; they are counted here.
    QObject counter;
    const QMetaObject::Connection bigAnswers = QObject::connect(
        &Api::receivingNetwork(), &QNetworkAccessManager::finished, &Api::receivingNetwork(),
        [count, answerBytes, &counter](QNetworkReply *reply) {
            const QString path = reply->url().path();
            const qint64 bytes = answerBytes(reply);
            QMetaObject::invokeMethod(&counter, [count, path, bytes] { count(path, bytes); });
        },
        Qt::DirectConnection);
    const std::shared_ptr<void> stopCounting(nullptr, [bigAnswers](void *) { QObject::disconnect(bigAnswers); });

    Session session;
    auto login = session.login(QStringLiteral("admin@lumera.demo"), QStringLiteral("demo-admin"));
    if (!spin([&] { return login.isReady(); }, 60000) || !session.isSignedIn()) {
        std::fprintf(stderr, "memory_probe: sign-in failed: %s\n", qPrintable(session.error().value_or(QString())));
        return 1;
    }
    spin([&] { return !session.loading(); }, 60000);
    settle(traffic, 1000, 30000);
    const qint64 afterLoad = peakResidentKiB();
    printResidentParts("signed in, loaded");

    DashboardView view(session);
    view.resize(1280, 800);
    view.show();
    settle(traffic, 1000, 30000);
    const qint64 afterWindow = peakResidentKiB();
    printResidentParts("first section");
    for (const Window::Section section : Window::allSections) {
        view.setSection(section);
        view.repaint();
        settle(traffic, 800, 20000);
        if (qEnvironmentVariableIsSet("LUMERA_MEMORY_VERBOSE")) {
            std::fprintf(stderr, "peak after %s: %lld KiB; ", qPrintable(Window::sectionId(section)),
                         static_cast<long long>(peakResidentKiB()));
            printResidentParts("now");
        }
    }

    if (qEnvironmentVariableIsSet("LUMERA_MEMORY_VERBOSE"))
        for (const Window::Section section : Window::allSections)
            if (const QWidget *page = view.sectionWidget(section))
                std::fprintf(stderr, "%6lld widgets  %s\n",
                             static_cast<long long>(page->findChildren<QWidget *>().size()),
                             qPrintable(Window::sectionId(section)));
    if (qEnvironmentVariableIsSet("LUMERA_MEMORY_VERBOSE")) {
        printResidentParts("after the visit");
        std::fprintf(stderr, "resident KiB, mapped KiB, mapping (those of 512 KiB or more resident):\n");
        printLargeMappings(512);
    }
    const qint64 peakAfterVisit = peakResidentKiB();
    const qint64 replies = traffic.replies;
    const qint64 received = traffic.bytes; // the refreshes while waiting below not counted
    const qint64 visitRss = statusKiB("VmRSS:");

    const qint64 cache = folderBytes(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                         + folderBytes(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    if (qEnvironmentVariableIsSet("LUMERA_MEMORY_VERBOSE"))
        for (auto it = traffic.byPath.cbegin(); it != traffic.byPath.cend(); ++it)
            std::fprintf(stderr, "%10lld  %s\n", static_cast<long long>(it.value()), qPrintable(it.key()));
    std::printf("{\"mode\":\"client\",\"vmhwmKiB\":%lld,\"replies\":%lld,\"receivedBytes\":%lld,\"cacheBytes\":%lld,"
                "\"sections\":%d,\"afterLoadKiB\":%lld,\"afterFirstSectionKiB\":%lld,\"vmrssKiB\":%lld}\n",
                static_cast<long long>(peakAfterVisit), static_cast<long long>(replies),
                static_cast<long long>(received), static_cast<long long>(cache),
                static_cast<int>(Window::allSections.size()), static_cast<long long>(afterLoad),
                static_cast<long long>(afterWindow), static_cast<long long>(visitRss));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Bench::FreshHome home;
    // The client starts as the app's main() does; the bare window stays a plain Qt application.
    const bool asClient = argc > 1 && qstrcmp(argv[1], "client") == 0;
    if (asClient) {
        Bench::tuneAsTheApp(); // as the app starts
        Bench::overrideArenas();
    }
    QApplication app(argc, argv);
    if (asClient)
        Bench::startAsTheApp(app, QStringLiteral("lumera-memory"));

    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("bare"))
        return bare();
    if (args.value(1) == QLatin1String("client") && args.size() == 3)
        return client(args.value(2));
    std::fprintf(stderr, "usage: memory_probe bare | memory_probe client <base url>\n");
    return 2;
}
