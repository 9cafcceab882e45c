#pragma once

// The element the media framework fetches http and https media through.
//
// GStreamer 1.22 picks souphttpsrc (libsoup 3) by rank. A pipeline torn down
// while that source still reads (a lesson left, the student window closed or
// a sign-out while an HLS stream fetches its segments) can die inside libsoup
// on the source's own thread, closing its stream, while the pipeline goes to
// its null state. libcurl's source (curlhttpsrc, in the same installed set)
// has no such step, and does what the lesson needs: HLS playlists and
// segments, MP4 with range requests for seeks, HTTP errors and refused
// connections reported as the player's error. Over TLS both die in teardown
// (see MediaRelay.h): a player is only ever given plain http addresses, https
// ones on the program's loopback relay. So the program ranks libcurl's source
// above every other http source, once, just before its first player is made
// (not at start: most staff never play anything, and starting GStreamer reads
// its whole plugin registry).
//
// Either source can be finalized while its own transfer thread still works on
// it (libcurl's shared transfer thread can even keep a source flushed mid-
// transfer in its queue after it stopped); so every http source is kept alive
// here until nothing can touch it (keepMediaSourcesUntilSettled). curlhttpsrc
// also waits on a server that hangs without an end of its own; the lesson's
// open time-out bounds that.

#include <QString>

namespace Platform {

// Ranks curlhttpsrc above every other element that reads https addresses.
// Safe to call more than once (the first call decides). Returns the element
// the framework now picks for an https address: "curlhttpsrc", the
// framework's own choice when curlhttpsrc is not installed, or empty when
// GStreamer cannot start.
// Also keeps every http source until settled (below).
QString preferCurlForMediaStreams();

// Holds a reference on every http source element made from now on and drops
// it on the main thread once the element's owner has let go of it, it is in
// its null state and its transfer thread can no longer reach it: for
// curlhttpsrc, once every curlhttpsrc has been in its null state since (their
// shared transfer thread has then been joined); for any other, a few seconds
// after it got there. Safe to call more than once.
void keepMediaSourcesUntilSettled();

// How many http source elements are held now.
int heldMediaSources();

// The element the media framework picks now for addresses of `scheme`
// ("http", "https"); empty when none reads them.
QString mediaSourceFor(const QString &scheme);

} // namespace Platform
