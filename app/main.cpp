// The Lumera desktop client.
#include "api/Api.h"
#include "base/Config.h"
#include "base/Desktop.h"
#include "base/GuiThreadFills.h"
#include "base/MallocTuning.h"
#include "base/PrivateTemp.h"
#include "base/QuitSignals.h"
#include "platform/MediaPlayer.h"
#include "root/LumeraApp.h"
#include "shell/DiskCache.h"
#include "shell/MediaLook.h"
#include "shell/PrivateFiles.h"
#include "shell/RecordingPeek.h"

#include <QApplication>

#include <clocale>

int main(int argc, char **argv)
{
    Lumera::tuneMalloc(); // before any thread starts
    Lumera::keepFillsOnGuiThread(); // Qt's fill pieces painted where the paint is
    QApplication app(argc, argv);
    // Numbers are read and written in the C locale throughout (the media
    // engine refuses to start under any other); QApplication set it from the
    // environment.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setOrganizationName(QStringLiteral("Lumera"));
    QApplication::setOrganizationDomain(QStringLiteral("lumera.ru"));
    QApplication::setApplicationName(QStringLiteral(LUMERA_APP_NAME));
    QApplication::setApplicationDisplayName(QStringLiteral("Лумера"));
    QApplication::setApplicationVersion(QStringLiteral(LUMERA_APP_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(LUMERA_APP_ID));
    Lumera::quitOnTerminationSignals(); // a log-out's SIGTERM still writes the caches
    Shell::makeUserFilesPrivate();
    // What a kill in the middle of a cache write left behind.
    Lumera::removeLeftoverTemporaries(DiskCache::dir());
    Lumera::Config::instance(); // deployment settings, read once
    Lumera::installQtTranslations(app); // Qt's own dialogs and menus in Russian
    Shell::installMediaLook(); // what a failed stream is told by
    Shell::installRecordingPeek(); // recordings' lengths from their headers

    int code = 0;
    {
        LumeraApp lumera;
        lumera.show();
        code = QApplication::exec();
    }
    // The loads still receiving end while the application object lives,
    // then every other transfer, and the threads they ran on.
    Api::stopReceiving();
    Api::stopNetwork();
    // Media players still going down (each on a worker of its own) end
    // before the process does; a stuck one is not waited for long.
    Platform::MediaPlayer::waitForTeardowns(3000);
    return code;
}
