#pragma once

// One libmpv engine of a player: its handle, its options, and for a video its
// render worker, which renders the frames at the size they are drawn and
// hands them over as images. What the engine reports is posted to the GUI
// thread, to the object that made it, while that object is still its owner;
// the engine goes down on a worker thread of its own, so neither a load nor
// a teardown ever waits on a transfer. An engine of an https stream sends
// its transfers through a relay of its own (MediaRelay), which tunnels them
// and refuses any in plain http; the relay goes down after it. It knows
// nothing of the service.

#include "platform/MediaRelay.h"
#include "platform/MpvLibrary.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Platform::MediaEngine {

// The property ids the engine reports changes under.
namespace Prop {
enum : uint64_t {
    timePos = 1,
    duration,
    pause,
    pausedForCache,
    eofReached,
    seeking,
    dwidth,
    dheight,
    mute,
    fileFormat,
    cacheTime,
    fileSize,
    fps,
    videoTrack,
};
}

// What an engine is made with.
struct Settings {
    bool video = true;
    QUrl url;
    qint64 from = 0; // ms
    bool pause = false;
    bool muted = false;
    double volume = 1.0; // 0..1
    QSize box;           // the size frames are drawn at
    QSize shape;         // the video's shape, when known
    int stallLimitMs = 60000;
};

struct Instance {
    const Mpv::Functions *mpv = nullptr;
    mpv_handle *handle = nullptr;
    bool video = false;

    std::mutex lock;
    // Cleared (under lock) before the engine goes: nothing is posted after.
    QObject *target = nullptr;
    std::function<void(Instance *)> onEvents; // run on target's thread
    std::function<void(Instance *)> onFrame;
    std::function<void(Instance *)> onRefused; // a request in plain http was refused
    bool wakePosted = false;
    bool refusalPosted = false;
    // The render worker's side.
    std::thread worker;
    std::condition_variable wake;
    bool quit = false;
    bool renderWanted = false;
    bool resized = false;
    QSize box;
    QSize shape;
    QImage pending;
    bool framePosted = false;
    QByteArray url;
    QByteArray start;
    // The relay of an https stream's transfers; last, so it goes first.
    std::unique_ptr<MediaRelay> relay;

    static void onWakeup(void *data);
    static void onRenderUpdate(void *data);
    // From the relay: a request in plain http was refused (told once).
    void refusedPlain();
    void issueLoad();
    void renderLoop();
    // Tells the render worker the drawn size or the video's shape changed.
    void reshape(QSize newBox, QSize newShape);
    // The newest frame rendered (taken: the next one is posted again).
    QImage takeFrame();
};

// A new engine opening `settings.url`, reporting to `target` through the
// callbacks (`onRefused`: an https stream's transfer went on in plain http,
// and was refused); null with `failure` set when it cannot be started.
std::shared_ptr<Instance> create(const Settings &settings, QObject *target, std::function<void(Instance *)> onEvents,
                                 std::function<void(Instance *)> onFrame, std::function<void(Instance *)> onRefused,
                                 QString *failure);
// Tears `engine` down on a worker of its own: nothing of it reaches its
// target any more.
void tearDown(std::shared_ptr<Instance> engine);
// Runs `destroy` (the end of some engine of the process) on a worker of its
// own, counted for the wait at exit; once no counted teardown is left, and
// `mayTrim` (when given) allows, the heaps give back what the engines freed,
// and with no engine left the pages of the engine's libraries that still
// are their files' bytes go too (Mpv::releaseLibraryPages).
void tearDownOnWorker(std::function<void()> destroy, std::function<bool()> mayTrim = {});
// Teardowns still running, of every engine of the process; waits at most `ms` for them.
int pendingTeardowns();
bool waitForTeardowns(int ms);

// A certificate authority trusted beside the system's.
void setCaFile(const QString &path);
QString caFile();

// The protocols an engine may open for a stream at `url`: the web's, and
// what HLS wraps them in; an https stream never falls back to plain http,
// and its TLS runs through the relay's tunnel ("httpproxy").
QByteArray protocolWhitelist(const QUrl &url);
// Sets what keeps an engine of a stream at `url` safe, whoever made it:
// nothing of the user's mpv set-up or scripts, certificates checked on every
// transfer, no unsafe playlist entry, the protocol list on its streams, and
// for https the relay of its transfers (`refused`: one went on in plain
// http). Returns the protocol list's option, for the demuxer's own options;
// empty when an https stream's relay could not be started (the engine must
// not start). `who` begins its warnings.
QByteArray setSafety(const Mpv::Functions *mpv, mpv_handle *handle, const QUrl &url, std::function<void()> refused,
                     std::unique_ptr<MediaRelay> *relay, const char *who);

} // namespace Platform::MediaEngine
