#pragma once

// The program's own look at a media stream that stopped short, or at an
// https address before its engine asks for it, for the players (installed
// once at start): what it finds is the reason a player shows. It reads the
// stream's playlists and a small range of the parts where the stream
// stands, with the media fetcher's rules (no token, no cookie, http(s)
// only, never from https to http), within the bytes and the one deadline
// the player gives it; the player cancels it with its load.

#include "platform/MediaPlayer.h"

#include <QByteArray>
#include <QList>
#include <QUrl>

namespace Shell {

// Makes this look the one every player asks.
void installMediaLook();

// The entries of an HLS playlist, as the look reads them (pure: tested alone).
struct PlaylistEntries {
    bool playlist = false;   // it is one ("#EXTM3U")
    QList<QUrl> variants;    // a master playlist's (and its renditions')
    struct Part {
        QUrl url;
        double start = 0;    // s
        double length = 0;   // s
    };
    QList<Part> parts;       // a media playlist's segments
    QList<QUrl> others;      // keys and init sections
    QList<QByteArray> refused; // entries that name an address no player may open (their schemes)
};
PlaylistEntries readPlaylist(const QByteArray &body, const QUrl &base);
// Whether a stream at `stream` may open `entry`: http(s), and https alone
// under https; an inline "data:" key or part too.
bool allowedEntry(const QUrl &stream, const QUrl &entry);

// The words and fault of a transfer's failure text (the program's own words).
Platform::MediaPlayer::Fault faultOfTransferText(const QString &text);

} // namespace Shell
