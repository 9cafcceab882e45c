#include "platform/MpvLibrary.h"

#include <QDebug>

#include <atomic>
#include <dlfcn.h>
#include <mutex>

namespace Platform::Mpv {

namespace {
std::atomic<bool> g_mapped{false};

template <typename F>
bool find(void *library, const char *name, F &into)
{
    into = reinterpret_cast<F>(dlsym(library, name));
    return into != nullptr;
}

const Functions *load()
{
    void *library = dlopen("libmpv.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        qWarning().noquote() << "[media] libmpv cannot be loaded:" << dlerror();
        return nullptr;
    }
    g_mapped = true;
    static Functions f{};
    const bool all = find(library, "mpv_create", f.create) && find(library, "mpv_initialize", f.initialize)
                     && find(library, "mpv_terminate_destroy", f.terminateDestroy)
                     && find(library, "mpv_set_option_string", f.setOptionString)
                     && find(library, "mpv_set_property_async", f.setPropertyAsync)
                     && find(library, "mpv_command", f.command) && find(library, "mpv_command_async", f.commandAsync)
                     && find(library, "mpv_observe_property", f.observeProperty)
                     && find(library, "mpv_request_log_messages", f.requestLogMessages)
                     && find(library, "mpv_wait_event", f.waitEvent)
                     && find(library, "mpv_set_wakeup_callback", f.setWakeupCallback)
                     && find(library, "mpv_render_context_create", f.renderCreate)
                     && find(library, "mpv_render_context_set_update_callback", f.renderSetUpdateCallback)
                     && find(library, "mpv_render_context_update", f.renderUpdate)
                     && find(library, "mpv_render_context_render", f.renderRender)
                     && find(library, "mpv_render_context_free", f.renderFree);
    if (!all) {
        qWarning() << "[media] libmpv lacks a function the players use";
        return nullptr; // stays mapped: a library is never unloaded under threads it may have started
    }
    return &f;
}
} // namespace

const Functions *functions()
{
    static std::once_flag once;
    static const Functions *table = nullptr;
    std::call_once(once, [] { table = load(); });
    return table;
}

bool mapped()
{
    return g_mapped;
}

} // namespace Platform::Mpv
