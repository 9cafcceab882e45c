/*
 * Prepares a probe's process and reads its memory figures. The environment is set first, because
 * the application object reads the platform name when constructed; locale, translations and names
 * follow it, and the figures can be taken at any stage.
 */
#include "ProbeSupport.h"

#include "base/Config.h"
#include "base/Desktop.h"
#include "platform/SecretStore.h"
#include "shell/AuthTokenStore.h"

#include <QApplication>
#include <QFile>
#include <QList>
#include <clocale>
#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Bench {

void useDemoSchool(const QString &baseUrl)
{
    // Starts from a default configuration, so settings other than the two below are not carried
    // over from the current one.
    Lumera::Config config;
    config.baseURL = baseUrl;
    config.schoolSlug = QStringLiteral("demo");
    Lumera::Config::set(config);
    AuthTokenStore::setStore(std::make_shared<Platform::MemorySecretStore>());
}

FreshHome::FreshHome()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString home = m_dir.path();
    qputenv("HOME", home.toLocal8Bit());
    // Set besides HOME, since an XDG variable already in the environment would win over the new
    // home.
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toLocal8Bit());
}

void startAsTheApp(QApplication &app, const QString &applicationName)
{
    // As app/main.cpp: numbers in the C locale, Qt's translations; nothing
    // of the media engine (a first player maps it).
    std::setlocale(LC_NUMERIC, "C");
    Lumera::installQtTranslations(app);
    QApplication::setOrganizationName(QStringLiteral("LumeraBench"));
    QApplication::setApplicationName(applicationName);
}

// The key includes its colon: for "VmRSS:   51200 kB" the rest is trimmed and cut at the space,
// giving 51200. "Threads:" has no unit and reads the same way, as a plain count.
qint64 statusKiB(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void printResidentParts(const char *stage)
{
    // Each figure reads the file anew, so the four are not one snapshot.
    std::fprintf(stderr, "%s: resident %lld KiB (anonymous %lld, files %lld), %lld threads", stage,
                 static_cast<long long>(statusKiB("VmRSS:")), static_cast<long long>(statusKiB("RssAnon:")),
                 static_cast<long long>(statusKiB("RssFile:")), static_cast<long long>(statusKiB("Threads:")));
#if defined(__GLIBC__)
    const struct mallinfo2 heap = mallinfo2();
    std::fprintf(stderr, "; heap KiB: in use %zu, free %zu, mapped apart %zu (%zu blocks)", heap.uordblks / 1024,
                 heap.fordblks / 1024, heap.hblkhd / 1024, heap.hblks);
#endif
    std::fprintf(stderr, "\n");
}

} // namespace Bench
