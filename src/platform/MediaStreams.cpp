#include "platform/MediaStreams.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <gst/base/gstbasesrc.h>
#include <gst/gst.h>
#include <gst/gsttracer.h>

namespace Platform {

namespace {

Q_LOGGING_CATEGORY(lcMedia, "lumera.media")

constexpr char kCurlSource[] = "curlhttpsrc";

bool gstreamerStarted()
{
    static const bool started = [] {
        GError *error = nullptr;
        const bool ok = gst_init_check(nullptr, nullptr, &error);
        if (!ok)
            qCWarning(lcMedia, "GStreamer did not start: %s", error ? error->message : "no reason given");
        if (error)
            g_error_free(error);
        return ok;
    }();
    return started;
}

bool reads(GstElementFactory *factory, const char *scheme)
{
    if (gst_element_factory_get_uri_type(factory) != GST_URI_SRC)
        return false;
    const gchar *const *protocols = gst_element_factory_get_uri_protocols(factory);
    for (; protocols && *protocols; ++protocols)
        if (g_ascii_strcasecmp(*protocols, scheme) == 0)
            return true;
    return false;
}

// Every element that reads addresses of `scheme`, the framework's first choice
// first (the order in which it tries them).
GList *sourcesFor(const char *scheme)
{
    GList *all = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_SRC, GST_RANK_NONE);
    GList *readers = nullptr;
    for (GList *l = all; l; l = l->next) {
        auto *factory = GST_ELEMENT_FACTORY(l->data);
        if (reads(factory, scheme))
            readers = g_list_prepend(readers, gst_object_ref(factory));
    }
    gst_plugin_feature_list_free(all);
    return g_list_sort(readers, gst_plugin_feature_rank_compare_func);
}

QString firstSourceFor(const char *scheme)
{
    GList *readers = sourcesFor(scheme);
    const QString name = readers ? QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(readers->data)))
                                 : QString();
    gst_plugin_feature_list_free(readers);
    return name;
}

// libcurl's source takes a whole answer (200) to a request for the rest of a
// file from a byte on (a seek) as that part of it, so a seek on a server that
// ignores ranges would play the file's start as if it were the place chosen.
// libsoup's reports it as a failure; so is it here: a watch on every
// curlhttpsrc made, on the headers it hands on, turns such an answer into the
// element's error.
struct SourceWatch {
    GstTracer parent;
};
struct SourceWatchClass {
    GstTracerClass parent;
};
G_DEFINE_TYPE(SourceWatch, source_watch, GST_TYPE_TRACER)
void source_watch_class_init(SourceWatchClass *) {}
void source_watch_init(SourceWatch *) {}

// After such an answer nothing of it goes on, until the next seek flushes.
GstPadProbeReturn dropUntilFlushed(GstPad *, GstPadProbeInfo *info, gpointer)
{
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_FLUSH) {
        GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
        return event && GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP ? GST_PAD_PROBE_REMOVE : GST_PAD_PROBE_OK;
    }
    return GST_PAD_PROBE_DROP;
}

GstPadProbeReturn checkAnswer(GstPad *pad, GstPadProbeInfo *info, gpointer)
{
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_CUSTOM_DOWNSTREAM_STICKY)
        return GST_PAD_PROBE_OK;
    const GstStructure *headers = gst_event_get_structure(event);
    guint status = 0;
    if (!headers || !gst_structure_has_name(headers, "http-headers")
        || !gst_structure_get_uint(headers, "http-status-code", &status) || status != 200)
        return GST_PAD_PROBE_OK;
    GstElement *source = gst_pad_get_parent_element(pad);
    if (!source)
        return GST_PAD_PROBE_OK;
    // A 200 while a part from a byte past the start was asked for.
    const bool refused =
        GST_BASE_SRC(source)->segment.format == GST_FORMAT_BYTES && GST_BASE_SRC(source)->segment.start > 0;
    if (refused) {
        GST_ELEMENT_ERROR(source, RESOURCE, READ, ("Server does not accept Range HTTP header"),
                          ("answered 200 to a request from byte %" G_GUINT64_FORMAT,
                           GST_BASE_SRC(source)->segment.start));
        gst_pad_add_probe(pad,
                          GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST
                                          | GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                          dropUntilFlushed, nullptr, nullptr);
    }
    gst_object_unref(source);
    return refused ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

// An http source is let go of only when nothing can still touch it.
//
// Both sources end a transfer on a thread of their own, not the one that
// takes their pipeline down: libsoup's on its session's thread, libcurl's on
// one transfer thread shared by every curlhttpsrc of the process. Torn down
// while a transfer runs (a lesson left as its video loads), the element can
// be finalized while that thread still works on it: libcurl's source then
// aborts in its finalize (its buffer lock held by the transfer thread) or on
// the transfer thread (a lock of the freed element), libsoup's reads freed
// memory. Worse, a libcurl source flushed by a seek while its transfer runs
// can be left in that thread's queue after it has stopped, and stays there
// for as long as the thread runs.
//
// So every http source made gets a reference of its own here, dropped on the
// main thread once its owner has let go of it (that reference is the last),
// it is in its null state, and then:
//  - a curlhttpsrc: the shared transfer thread it was known to has ended
//    (every curlhttpsrc has been in its null state since: the last to get
//    there stops and joins that thread, and the next one starts it afresh,
//    with an empty queue);
//  - any other (souphttpsrc): a few seconds have passed in its null state.
// Elements still held at quit go with the process.
constexpr int kSettleMs = 3000;
// Looked over soon after a source gets to its null state, then less and less
// often while nothing can go (a source its owner still holds).
constexpr int kSweepMs = 500;
constexpr int kSweepMaxMs = 8000;

struct Held {
    bool curl = false;
    bool started = false; // has left its null state at least once
    bool inNull = true;
    qint64 nullAtMs = 0;
    quint64 curlRun = 0; // the transfer thread's run it was last known to
};

std::mutex g_heldLock;
std::unordered_map<GstElement *, Held> g_held;
int g_curlStarted = 0;   // curlhttpsrc elements out of their null state
quint64 g_curlRun = 0;   // bumped each time the last of them gets there
bool g_sweepAsked = false; // a sweep is on its way
bool g_sweepSoon = false;  // a source got to its null state since the last one
QPointer<QTimer> g_sweep;

GType g_curlType = 0;
GType g_soupType = 0;

qint64 nowMs()
{
    return QDeadlineTimer::current().deadline();
}

bool releasable(GstElement *element, const Held &held, qint64 now)
{
    if (GST_OBJECT_REFCOUNT_VALUE(element) != 1 || !held.inNull)
        return false;
    GST_OBJECT_LOCK(element);
    const bool null = GST_STATE(element) == GST_STATE_NULL && GST_STATE_PENDING(element) == GST_STATE_VOID_PENDING;
    GST_OBJECT_UNLOCK(element);
    if (!null)
        return false;
    if (!held.started)
        return true;
    return held.curl ? g_curlRun > held.curlRun : now - held.nullAtMs >= kSettleMs;
}

void sweep()
{
    std::vector<GstElement *> gone;
    bool more = false;
    {
        std::lock_guard lock(g_heldLock);
        const qint64 now = nowMs();
        for (auto it = g_held.begin(); it != g_held.end();) {
            if (releasable(it->first, it->second, now)) {
                gone.push_back(it->first);
                it = g_held.erase(it);
            } else {
                ++it;
            }
        }
        more = !g_held.empty();
        g_sweepAsked = more;
        if (more && g_sweep) {
            const int next = g_sweepSoon || !gone.empty() ? kSweepMs : std::min(g_sweep->interval() * 2, kSweepMaxMs);
            g_sweep->start(next);
        }
        g_sweepSoon = false;
    }
    for (GstElement *element : gone)
        gst_object_unref(element);
}

// Called with g_heldLock held, from any thread.
void askForSweep()
{
    g_sweepSoon = true;
    if (g_sweepAsked)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return; // no main loop (at exit): what is held goes with the process
    g_sweepAsked = true;
    QMetaObject::invokeMethod(
        app,
        [] {
            if (!g_sweep) {
                g_sweep = new QTimer(QCoreApplication::instance());
                g_sweep->setSingleShot(true);
                QObject::connect(g_sweep, &QTimer::timeout, sweep);
            }
            g_sweep->start(kSweepMs);
        },
        Qt::QueuedConnection);
}

void watchNewSource(GObject *, GstClockTime, GstElement *element)
{
    const GType type = G_TYPE_FROM_INSTANCE(element);
    const bool curl = g_curlType && type == g_curlType;
    if (!curl && !(g_soupType && type == g_soupType))
        return;
    {
        std::lock_guard lock(g_heldLock);
        Held held;
        held.curl = curl;
        g_held.emplace(GST_ELEMENT(gst_object_ref(element)), held);
        askForSweep(); // one never started may be let go of at once
    }
    if (!curl)
        return;
    if (GstPad *pad = gst_element_get_static_pad(element, "src")) {
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, checkAnswer, nullptr, nullptr);
        gst_object_unref(pad);
    }
}

void watchStateChange(GObject *, GstClockTime, GstElement *element, GstStateChange transition,
                      GstStateChangeReturn)
{
    if (transition != GST_STATE_CHANGE_NULL_TO_READY && transition != GST_STATE_CHANGE_READY_TO_NULL)
        return;
    std::lock_guard lock(g_heldLock);
    const auto it = g_held.find(element);
    if (it == g_held.end())
        return;
    Held &held = it->second;
    if (transition == GST_STATE_CHANGE_NULL_TO_READY) {
        // libcurl's source joins the shared transfer thread here, whatever
        // the rest of the change comes to.
        if (held.inNull && held.curl)
            ++g_curlStarted;
        held.started = true;
        held.inNull = false;
        return;
    }
    if (held.inNull)
        return;
    held.inNull = true;
    held.nullAtMs = nowMs();
    if (held.curl) {
        held.curlRun = g_curlRun;
        if (--g_curlStarted == 0)
            ++g_curlRun; // the transfer thread has been stopped and joined
    }
    askForSweep();
}

GType typeOf(const char *name)
{
    GstPluginFeature *feature = gst_registry_lookup_feature(gst_registry_get(), name);
    if (!feature)
        return 0;
    auto *loaded = GST_ELEMENT_FACTORY(gst_plugin_feature_load(feature));
    gst_object_unref(feature);
    if (!loaded)
        return 0;
    const GType type = gst_element_factory_get_element_type(loaded);
    gst_object_unref(loaded);
    return type;
}

void watchSources()
{
    static const bool installed = [] {
        g_curlType = typeOf(kCurlSource);
        g_soupType = typeOf("souphttpsrc");
        // Kept for the process's life: the framework calls it for every
        // element made and every state change.
        auto *watch = static_cast<GstTracer *>(g_object_new(source_watch_get_type(), nullptr));
        gst_tracing_register_hook(watch, "element-new", G_CALLBACK(watchNewSource));
        gst_tracing_register_hook(watch, "element-change-state-post", G_CALLBACK(watchStateChange));
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

QString mediaSourceFor(const QString &scheme)
{
    if (!gstreamerStarted())
        return QString();
    return firstSourceFor(scheme.toLatin1().constData());
}

void keepMediaSourcesUntilSettled()
{
    if (gstreamerStarted())
        watchSources();
}

int heldMediaSources()
{
    std::lock_guard lock(g_heldLock);
    return int(g_held.size());
}

QString preferCurlForMediaStreams()
{
    static const QString chosen = [] {
        if (!gstreamerStarted())
            return QString();
        watchSources();
        GstPluginFeature *curl = gst_registry_lookup_feature(gst_registry_get(), kCurlSource);
        if (!curl) {
            const QString fallback = firstSourceFor("https");
            qCWarning(lcMedia, "%s is not installed; media streams go through %s", kCurlSource,
                      qPrintable(fallback.isEmpty() ? QStringLiteral("nothing") : fallback));
            return fallback;
        }
        // Above every other reader of http or https addresses, and above the
        // framework's primary rank in any case.
        guint top = GST_RANK_PRIMARY;
        for (const char *scheme : {"http", "https"}) {
            GList *readers = sourcesFor(scheme);
            for (GList *l = readers; l; l = l->next) {
                auto *feature = GST_PLUGIN_FEATURE(l->data);
                if (qstrcmp(gst_plugin_feature_get_name(feature), kCurlSource) != 0)
                    top = std::max(top, gst_plugin_feature_get_rank(feature));
            }
            gst_plugin_feature_list_free(readers);
        }
        gst_plugin_feature_set_rank(curl, top < G_MAXUINT ? top + 1 : top);
        gst_object_unref(curl);
        return firstSourceFor("https");
    }();
    return chosen;
}

} // namespace Platform
