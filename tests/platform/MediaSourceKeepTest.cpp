// Http source elements outlive their owners until their transfer threads can
// no longer reach them: a curlhttpsrc until libcurl's transfer thread, shared
// by every curlhttpsrc, has been stopped (every one of them in its null
// state), a souphttpsrc until it has been in its null state for a while.
// Without that, a source let go of while its transfer ends was finalized
// under the transfer thread (aborts in libcurl's source, reads of freed
// memory in libsoup's).
#include "Await.h"

#include "platform/MediaStreams.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// An element made as a pipeline makes its sources, with a flag that says when
// it has been finalized.
struct Made {
    GstElement *element = nullptr;
    bool gone = false;

    static void finalized(gpointer data, GObject *) { *static_cast<bool *>(data) = true; }

    explicit Made(const char *factory)
    {
        element = gst_element_factory_make(factory, nullptr);
        if (!element)
            return;
        gst_object_ref_sink(element);
        g_object_weak_ref(G_OBJECT(element), finalized, &gone);
    }
    ~Made()
    {
        if (element && !gone)
            g_object_weak_unref(G_OBJECT(element), finalized, &gone);
    }
    Made(const Made &) = delete;
    Made &operator=(const Made &) = delete;

    bool to(GstState state) { return gst_element_set_state(element, state) != GST_STATE_CHANGE_FAILURE; }
    // The owner lets go of it (the last reference but the keeper's).
    void letGo() { gst_object_unref(element); }
};

TEST(MediaSourceKeep, ASourceLetGoOfIsFinalizedOnlyOnceItsTransferThreadCannotReachIt)
{
    ASSERT_EQ(Platform::preferCurlForMediaStreams(), QStringLiteral("curlhttpsrc"));
    // Another lesson's source keeps libcurl's shared transfer thread running.
    Made running("curlhttpsrc");
    Made curl("curlhttpsrc");
    Made soup("souphttpsrc");
    ASSERT_TRUE(running.element && curl.element && soup.element);
    ASSERT_TRUE(running.to(GST_STATE_READY));
    for (Made *left : {&curl, &soup}) {
        ASSERT_TRUE(left->to(GST_STATE_READY));
        ASSERT_TRUE(left->to(GST_STATE_NULL));
        left->letGo();
    }
    EXPECT_FALSE(curl.gone);
    EXPECT_FALSE(soup.gone);

    // libsoup's source goes once it has settled in its null state ...
    ASSERT_TRUE(spinUntil([&] { return soup.gone; }));
    // ... libcurl's not while the transfer thread it was known to runs ...
    EXPECT_FALSE(curl.gone);
    // ... and as soon as that thread has been stopped.
    ASSERT_TRUE(running.to(GST_STATE_NULL));
    ASSERT_TRUE(spinUntil([&] { return curl.gone; }));

    // A source that never left its null state never reached a transfer thread.
    Made idle("curlhttpsrc");
    ASSERT_TRUE(idle.element);
    ASSERT_TRUE(running.to(GST_STATE_READY));
    idle.letGo();
    ASSERT_TRUE(spinUntil([&] { return idle.gone; }));

    // The owner that still holds its source keeps it, whatever its state.
    ASSERT_TRUE(running.to(GST_STATE_NULL));
    EXPECT_FALSE(running.gone);
    running.letGo();
    ASSERT_TRUE(spinUntil([&] { return running.gone; }));
    EXPECT_EQ(Platform::heldMediaSources(), 0);
}

} // namespace
