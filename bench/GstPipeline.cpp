/*
 * Times a pipeline by a running clock, from the request to play until the bus reports its end;
 * parsing the description is not counted.
 */
#include "GstPipeline.h"

#include <QElapsedTimer>

#include <cstdio>
#include <gst/gst.h>

double runPipelineToEnd(const QByteArray &description, int limitSeconds)
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.constData(), &error);
    // The parser can hand back a pipeline together with an error; that counts as failure too, so
    // both may need freeing.
    if (!pipeline || error) {
        if (error) {
            std::fprintf(stderr, "%s\n", error->message);
            g_error_free(error);
        }
        if (pipeline)
            gst_object_unref(pipeline);
        return -1;
    }
    QElapsedTimer timer;
    timer.start();
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    // The timeout is in nanoseconds; no message means it passed.
    GstMessage *msg = gst_bus_timed_pop_filtered(bus, GstClockTime(limitSeconds) * GST_SECOND,
                                                 GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const double seconds = timer.nsecsElapsed() / 1e9;
    const bool ok = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
    if (msg)
        gst_message_unref(msg);
    gst_object_unref(bus);
    // An element must be back in the NULL state before its last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok ? seconds : -1;
}
