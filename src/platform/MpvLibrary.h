#pragma once

// libmpv, mapped into the process by the first player that needs it (a start
// that plays nothing maps nothing of it or of the FFmpeg it brings). Only the
// functions the players call are looked up.

#include <QtGlobal>

#include <mpv/client.h>
#include <mpv/render.h>

namespace Platform::Mpv {

struct Functions {
    decltype(&mpv_create) create;
    decltype(&mpv_initialize) initialize;
    decltype(&mpv_terminate_destroy) terminateDestroy;
    decltype(&mpv_set_option_string) setOptionString;
    decltype(&mpv_set_property_async) setPropertyAsync;
    decltype(&mpv_command) command;
    decltype(&mpv_command_async) commandAsync;
    decltype(&mpv_observe_property) observeProperty;
    decltype(&mpv_request_log_messages) requestLogMessages;
    decltype(&mpv_wait_event) waitEvent;
    decltype(&mpv_set_wakeup_callback) setWakeupCallback;
    decltype(&mpv_render_context_create) renderCreate;
    decltype(&mpv_render_context_set_update_callback) renderSetUpdateCallback;
    decltype(&mpv_render_context_update) renderUpdate;
    decltype(&mpv_render_context_render) renderRender;
    decltype(&mpv_render_context_free) renderFree;
};

// The functions, libmpv mapped on the first call; null when it cannot be
// mapped (not installed, or too old).
const Functions *functions();

// Whether libmpv has been mapped into this process.
bool mapped();
// Engines made through functions()->create and not yet destroyed through
// functions()->terminateDestroy.
int liveEngines();
// With no engine left: lets go of the resident pages of the files libmpv
// brought into the process that still hold exactly the file's bytes (the
// libraries' code and read-only data; never a page a relocation or a write
// changed). They stay in the system's file cache and come back on use.
// Returns the KiB let go.
qint64 releaseLibraryPages();

} // namespace Platform::Mpv
