// A client process that starts the way the app does (quit on the termination
// signals, leftover temporaries of the caches removed), holds a client list
// in its cache writer's deferral, says "ready <cache folder>" and runs its
// event loop until it is told to end. The Session's end writes what waits.
#include "base/PrivateTemp.h"
#include "base/QuitSignals.h"
#include "platform/SecretStore.h"
#include "shell/AuthTokenStore.h"
#include "shell/CacheWriter.h"
#include "shell/DiskCache.h"
#include "shell/Session.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("LumeraTests"));
    QApplication::setApplicationName(QStringLiteral("lumera-quit-child"));
    Lumera::quitOnTerminationSignals();
    Lumera::removeLeftoverTemporaries(DiskCache::dir());
    AuthTokenStore::setStore(std::make_shared<Platform::MemorySecretStore>());

    QWidget window;
    window.show();
    Session session;
    // Long enough that only the quit can write it.
    session.cacheWriter().setIntervalMs(10 * 60 * 1000);
    Models::AdminClient client;
    client.id = QStringLiteral("c1");
    client.firstName = QStringLiteral("Анна");
    session.setClients({client});
    session.cacheWriter().schedule(QStringLiteral("clients"), session.clients());
    std::printf("ready %s\n", qPrintable(DiskCache::dir()));
    std::fflush(stdout);
    return app.exec();
}
