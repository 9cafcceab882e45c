// Start-up cost: the session restored from disk caches of 5,000 clients and
// 10,000 inbox dialogs and the first window shown (offscreen), beside a bare
// application showing an empty widget.
#include "platform/SecretStore.h"
#include "records/ChatThread.h"
#include "records/Client.h"
#include "shell/AuthTokenStore.h"
#include "shell/DiskCache.h"
#include "root/LumeraApp.h"
#include "root/RootView.h"
#include "shell/Session.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void writeCaches()
{
    QList<Models::AdminClient> clients;
    clients.reserve(5000);
    const QDateTime base(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < 5000; ++i) {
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
    threads.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        Models::AdminChatThread t;
        t.id = QStringLiteral("ext:tg:%1").arg(i);
        t.channel = i % 2 ? Models::AdminChatChannel::tg : Models::AdminChatChannel::wa;
        t.clientName = QStringLiteral("Мария %1").arg(i);
        t.lastSnippet = QStringLiteral("Здравствуйте! Подскажите, пожалуйста, когда начнётся следующий поток?");
        t.unread = i % 3;
        t.lastAt = base.addSecs(i * 60);
        t.agingHours = i % 48;
        t.lastInstanceLabel = QStringLiteral("Лумера");
        t.clientId = QStringLiteral("client-%1").arg(i % 5000);
        threads.append(t);
    }
    DiskCache::save(threads, QStringLiteral("threads"));
}

void showAndPaint(QWidget &w)
{
    w.show();
    w.repaint();
    QCoreApplication::processEvents();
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

void BM_SessionFromCaches(benchmark::State &state)
{
    for (auto _ : state) {
        Session session;
        benchmark::DoNotOptimize(session.threads().size());
    }
}
BENCHMARK(BM_SessionFromCaches)->Unit(benchmark::kMillisecond);

void BM_FirstWindow(benchmark::State &state)
{
    for (auto _ : state) {
        LumeraApp app;
        app.mainWindow().resize(1000, 680);
        showAndPaint(app.mainWindow());
        if (app.session().clients().size() != 5000 || app.session().threads().size() != 10000)
            state.SkipWithError("caches not restored");
    }
}
BENCHMARK(BM_FirstWindow)->Unit(benchmark::kMillisecond);

// A main()-like start to the staff window's first paint: the application
// object (the session restores the caches), the window shown and painted.
void BM_FirstPaint(benchmark::State &state)
{
    for (auto _ : state) {
        LumeraApp app;
        app.mainWindow().resize(1000, 680);
        showAndPaint(app.mainWindow());
        state.PauseTiming();
        // Whatever arrives after the first paint (lists read off the GUI
        // thread) lands before the application goes.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond);

// The floor: the raw parse of the same two cache files and a bare window painted.
void BM_FirstPaintFloor(benchmark::State &state)
{
    const QString folder = DiskCache::dir();
    for (auto _ : state) {
        for (const char *name : {"/clients.json", "/threads.json"}) {
            QFile file(folder + QLatin1String(name));
            if (!file.open(QIODevice::ReadOnly))
                state.SkipWithError("no cache file");
            const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
            benchmark::DoNotOptimize(doc.isArray());
        }
        QWidget w;
        w.resize(1000, 680);
        showAndPaint(w);
    }
}
BENCHMARK(BM_FirstPaintFloor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("LumeraBench"));
    QApplication::setApplicationName(QStringLiteral("lumera-bench"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path() + QStringLiteral("/config"));

    // Signed in as staff, as at a usual start.
    auto keychain = std::make_shared<Platform::MemorySecretStore>();
    keychain->items.insert(QStringLiteral("mac_token"), QStringLiteral("bench-token"));
    AuthTokenStore::setStore(keychain);
    QSettings().setValue(QStringLiteral("mac_role"), QStringLiteral("admin"));
    QSettings().setValue(QStringLiteral("mac_userName"), QStringLiteral("Анна Петрова"));
    writeCaches();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
