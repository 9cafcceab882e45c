#include "platform/MpvLibrary.h"

#include <QDebug>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Platform::Mpv {

namespace {
std::atomic<bool> g_mapped{false};
std::atomic<int> g_live{0};
decltype(&mpv_create) g_create = nullptr;
decltype(&mpv_terminate_destroy) g_terminateDestroy = nullptr;

mpv_handle *countedCreate()
{
    mpv_handle *handle = g_create();
    if (handle)
        ++g_live;
    return handle;
}

void countedTerminateDestroy(mpv_handle *handle)
{
    g_terminateDestroy(handle);
    if (handle)
        --g_live;
}

// A file by its device and inode, as /proc/self/maps names it.
using FileKey = std::pair<std::string, unsigned long>;

struct Mapping {
    quintptr from = 0, to = 0;
    char perms[5] = {};
    FileKey file;
};

std::vector<Mapping> fileMappings()
{
    std::vector<Mapping> out;
    FILE *maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return out;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long long from = 0, to = 0, offset = 0;
        unsigned long inode = 0;
        char perms[5] = {}, dev[32] = {};
        if (std::sscanf(line, "%llx-%llx %4s %llx %31s %lu", &from, &to, perms, &offset, dev, &inode) != 6 || !inode)
            continue;
        Mapping m;
        m.from = quintptr(from);
        m.to = quintptr(to);
        std::memcpy(m.perms, perms, sizeof perms);
        m.file = {dev, inode};
        out.push_back(std::move(m));
    }
    std::fclose(maps);
    return out;
}

std::set<FileKey> filesOf(const std::vector<Mapping> &mappings)
{
    std::set<FileKey> files;
    for (const Mapping &m : mappings)
        files.insert(m.file);
    return files;
}

// The files the loader mapped for libmpv (itself and what it needs), set once.
std::set<FileKey> g_engineFiles;
std::mutex g_releaseLock;

template <typename F>
bool find(void *library, const char *name, F &into)
{
    into = reinterpret_cast<F>(dlsym(library, name));
    return into != nullptr;
}

const Functions *load()
{
    const std::set<FileKey> before = filesOf(fileMappings());
    void *library = dlopen("libmpv.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        qWarning().noquote() << "[media] libmpv cannot be loaded:" << dlerror();
        return nullptr;
    }
    {
        std::set<FileKey> brought;
        for (const FileKey &file : filesOf(fileMappings()))
            if (!before.count(file))
                brought.insert(file);
        std::lock_guard guard(g_releaseLock);
        g_engineFiles = std::move(brought);
    }
    g_mapped = true;
    static Functions f{};
    const bool all = find(library, "mpv_create", g_create) && find(library, "mpv_initialize", f.initialize)
                     && find(library, "mpv_terminate_destroy", g_terminateDestroy)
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
    f.create = &countedCreate;
    f.terminateDestroy = &countedTerminateDestroy;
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

int liveEngines()
{
    return g_live;
}

// A page of a private mapping that was never written still is the file's
// page (pagemap: present, file-backed); a relocated or written one became
// the process's own. Only mappings that cannot be written are walked: their
// pages cannot change from one to the other while this runs, and giving one
// back only means it is read from the file cache again when next used.
qint64 releaseLibraryPages()
{
    if (!g_mapped || g_live != 0)
        return 0;
    std::lock_guard guard(g_releaseLock);
    if (g_engineFiles.empty())
        return 0;
    const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0)
        return 0;
    const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    constexpr quint64 kPresent = quint64(1) << 63, kFilePage = quint64(1) << 61;
    qint64 released = 0;
    const auto giveBack = [&](quintptr from, quintptr to) {
        if (to > from && madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED) == 0)
            released += qint64((to - from) / 1024);
    };
    std::vector<quint64> entries(512);
    for (const Mapping &m : fileMappings()) {
        if (g_live != 0)
            break; // an engine started meanwhile: it is using them
        if (m.perms[0] != 'r' || m.perms[1] == 'w' || m.perms[3] != 'p' || !g_engineFiles.count(m.file))
            continue;
        quintptr run = 0; // start of the current run of the file's pages, or 0
        quintptr at = m.from; // the pages below it were looked at
        while (at < m.to) {
            const size_t count = std::min<size_t>(entries.size(), (m.to - at) / page);
            const ssize_t got = ::pread(pagemap, entries.data(), count * sizeof(quint64), off_t(at / page * sizeof(quint64)));
            if (got <= 0)
                break;
            const size_t read = size_t(got) / sizeof(quint64);
            for (size_t i = 0; i < read; ++i, at += page) {
                const bool filePage = (entries[i] & kPresent) && (entries[i] & kFilePage);
                if (filePage && !run)
                    run = at;
                else if (!filePage && run) {
                    giveBack(run, at);
                    run = 0;
                }
            }
            if (read < count)
                break;
        }
        if (run)
            giveBack(run, at);
    }
    ::close(pagemap);
    return released;
}

} // namespace Platform::Mpv
