#pragma once

// Media players read https addresses through the program itself.
//
// The media framework's own http sources both end in GnuTLS when they read
// https (libsoup through glib-networking, libcurl-gnutls), and both were seen
// to die on their transfer threads as a lesson's player went over TLS:
// libsoup's while a stream still loaded, libcurl's once a video had played to
// its end (most processes within a hundred lessons left), where over plain
// http libcurl's held for thousands.
// So a player is never given an https address: it reads a plain http one on
// the loopback relay here, and the relay fetches the media over TLS with the
// program's own network stack (certificates checked against the system's
// store, as for every request of the program) on a thread of its own.
//
// The relay serves only addresses it made, under a secret of the process:
// another program on the machine can neither guess them nor use the relay to
// reach anything else. A request's Range goes on (seeks in an MP4), the
// answer's status, type, length and range come back, its body as it arrives;
// an HLS playlist's addresses are made relay addresses too. A failed transfer
// is a failed answer (a 502 before the answer began, a cut one after), so the
// player reports it as its error.

#include <QUrl>

namespace Platform {

// `url` as a player should be given it: an https address becomes the relay's
// address for it (the relay starts with the first one); any other is kept.
QUrl playableUrl(const QUrl &url);

// The https address a relay address stands for (empty for any other address).
QUrl relayedUrl(const QUrl &playable);

} // namespace Platform
