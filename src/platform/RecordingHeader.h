#pragma once

// A recording's length as its first bytes tell it, read as the engine reads
// it: an MP3's frame count (a Xing, Info or VBRI header) or, for one of
// constant bit rate, its size; a PCM WAV file's data size; an MP4 (M4A)
// file's movie header, before or after its media. Anything else, or
// a header that does not add up, is left to an engine. The bytes come from
// outside: every read is bounded by what was read, no declared size is taken
// on trust.

#include <QByteArrayView>
#include <QtGlobal>

namespace Platform::RecordingHeader {

// How many bytes of a recording's start a reading takes first.
inline constexpr qint64 kHeadBytes = 16 * 1024;

struct Reading {
    enum class Kind {
        length, // `ms` is the length
        more,   // read `bytes` bytes from `from` on, then ask again with them
        engine, // the header does not tell: an engine has to open it
    };
    Kind kind = Kind::engine;
    qint64 ms = 0;
    qint64 from = 0;
    qint64 bytes = 0;
};

// `head`: the recording's first bytes (as many as came); `total`: its whole
// size, -1 when unknown; `later`, read from `laterAt` on, what a `more`
// reading asked for (empty before).
Reading lengthOf(QByteArrayView head, qint64 total, QByteArrayView later = {}, qint64 laterAt = -1);

} // namespace Platform::RecordingHeader
