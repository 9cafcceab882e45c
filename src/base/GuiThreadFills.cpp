#include "base/GuiThreadFills.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <dlfcn.h>
#include <functional>

namespace {

std::atomic<bool> g_keep{false};
std::atomic<long> g_kept{0};

using Start = void (*)(QThreadPool *, std::function<void()>, int);

// Qt's own QThreadPool::start(std::function<void()>, int), found past this
// program's definition below.
Start qtStart()
{
    static const Start start = [] {
        constexpr const char *name = "_ZN11QThreadPool5startESt8functionIFvvEEi";
        void *found = dlvsym(RTLD_NEXT, name, "Qt_6");
        if (!found)
            found = dlsym(RTLD_NEXT, name);
        if (!found)
            qFatal("QThreadPool::start is missing from Qt Core");
        return reinterpret_cast<Start>(found);
    }();
    return start;
}

bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

namespace Lumera {

void keepFillsOnGuiThread(bool on)
{
    qtStart(); // found now, not inside the first paint
    g_keep.store(on, std::memory_order_relaxed);
}

long fillsKeptOnGuiThread()
{
    return g_kept.load(std::memory_order_relaxed);
}

} // namespace Lumera

// This program's definition comes before Qt Core's in the dynamic linker's
// search, so Qt Gui's calls land here too; every other call goes on to Qt's.
void QThreadPool::start(std::function<void()> functionToRun, int priority)
{
    if (g_keep.load(std::memory_order_relaxed) && this == QThreadPool::globalInstance() && onGuiThread()) {
        g_kept.fetch_add(1, std::memory_order_relaxed);
        if (functionToRun)
            functionToRun();
        return;
    }
    qtStart()(this, std::move(functionToRun), priority);
}
