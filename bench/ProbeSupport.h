#pragma once

// What the memory probes share: a start as the app's (offscreen unless a
// platform is set, in a fresh home), the figures of /proc/self/status, and an
// event loop run until a condition holds.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

class QApplication;

namespace Bench {

// Made before the application object, kept while it lives: the offscreen
// platform unless another is set, and a fresh home, so no settings, caches
// or keyring of the user are read or written.
class FreshHome {
public:
    FreshHome();

private:
    QTemporaryDir m_dir;
};

// After the application object, as the app's main() does: numbers in the C
// locale, Qt's own texts in Russian, nothing of the media engine (the first
// player maps it); settings under the bench's own names.
void startAsTheApp(QApplication &app, const QString &applicationName);

// The client talks to the demo school at `baseUrl` and keeps its token in
// memory (no keyring).
void useDemoSchool(const QString &baseUrl);

// A figure of /proc/self/status in KiB ("VmRSS:", "VmHWM:", "RssAnon:"), -1 when unreadable.
qint64 statusKiB(const QByteArray &key);

// On stderr: what is resident now (anonymous, from files), the threads, and
// the heap's use (in use, free, mapped apart).
void printResidentParts(const char *stage);

// Runs the event loop until `done` holds (true) or `timeoutMs` passed (false).
template<typename F>
bool spin(F done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace Bench
