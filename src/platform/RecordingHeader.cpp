#include "platform/RecordingHeader.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace Platform::RecordingHeader {

namespace {

// Lengths past this many ms are not believed (over thirty years).
constexpr qint64 kLongest = qint64(1e12);
// Frames of a recording without a frame count that must agree on their bit
// rate before its size tells its length.
constexpr int kFramesAgreeing = 32;
constexpr int kChunksRead = 64;

// Some bytes of the recording and where they stand in it.
struct Window {
    QByteArrayView bytes;
    qint64 at = 0;

    bool has(qint64 pos, qint64 n) const
    {
        if (at < 0 || pos < at || n < 0)
            return false;
        const qint64 off = pos - at;
        return off <= qint64(bytes.size()) && n <= qint64(bytes.size()) - off;
    }
    quint8 u8(qint64 pos) const { return quint8(bytes[qsizetype(pos - at)]); }
    quint32 be32(qint64 pos) const
    {
        return quint32(u8(pos)) << 24 | quint32(u8(pos + 1)) << 16 | quint32(u8(pos + 2)) << 8 | u8(pos + 3);
    }
    quint16 be16(qint64 pos) const { return quint16(u8(pos) << 8 | u8(pos + 1)); }
    quint32 le32(qint64 pos) const
    {
        return quint32(u8(pos)) | quint32(u8(pos + 1)) << 8 | quint32(u8(pos + 2)) << 16 | quint32(u8(pos + 3)) << 24;
    }
    quint16 le16(qint64 pos) const { return quint16(u8(pos) | u8(pos + 1) << 8); }
    bool is(qint64 pos, const char *tag) const
    {
        const qint64 n = qint64(std::strlen(tag));
        return has(pos, n) && std::memcmp(bytes.data() + (pos - at), tag, size_t(n)) == 0;
    }
};

struct Windows {
    Window head;
    Window later;
    // The one holding `n` bytes from `pos`, or null.
    const Window *holding(qint64 pos, qint64 n) const
    {
        if (head.has(pos, n))
            return &head;
        if (later.has(pos, n))
            return &later;
        return nullptr;
    }
};

Reading engine()
{
    return {};
}

Reading length(qint64 ms)
{
    if (ms <= 0 || ms > kLongest)
        return engine();
    Reading r;
    r.kind = Reading::Kind::length;
    r.ms = ms;
    return r;
}

Reading more(qint64 from)
{
    Reading r;
    r.kind = Reading::Kind::more;
    r.from = from;
    r.bytes = kHeadBytes;
    return r;
}

struct Frame {
    int version = 0; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    int layer = 0;   // 1..3
    int kbps = 0;
    int rate = 0;
    bool mono = false;
    qint64 size = 0;
    int samples = 0;
};

// The MPEG audio frame whose header stands at `pos`.
std::optional<Frame> frameAt(const Window &w, qint64 pos)
{
    if (!w.has(pos, 4))
        return std::nullopt;
    const quint8 b1 = w.u8(pos + 1), b2 = w.u8(pos + 2), b3 = w.u8(pos + 3);
    if (w.u8(pos) != 0xFF || (b1 & 0xE0) != 0xE0)
        return std::nullopt;
    Frame f;
    f.version = (b1 >> 3) & 3;
    const int layerBits = (b1 >> 1) & 3;
    const int rateIndex = (b2 >> 2) & 3;
    const int bitrateIndex = b2 >> 4;
    if (f.version == 1 || layerBits == 0 || rateIndex == 3 || bitrateIndex == 0 || bitrateIndex == 15)
        return std::nullopt; // reserved, or a free bit rate
    f.layer = 4 - layerBits;
    static const int kbps[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG-1 layer 1
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG-1 layer 2
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG-1 layer 3
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG-2/2.5 layer 1
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG-2/2.5 layers 2, 3
    };
    const bool one = f.version == 3;
    f.kbps = kbps[one ? f.layer - 1 : (f.layer == 1 ? 3 : 4)][bitrateIndex];
    static const int rates[3] = {44100, 48000, 32000};
    f.rate = rates[rateIndex] >> (one ? 0 : f.version == 2 ? 1 : 2);
    f.mono = (b3 >> 6) == 3;
    const int padding = (b2 >> 1) & 1;
    if (f.layer == 1) {
        f.samples = 384;
        f.size = (12LL * f.kbps * 1000 / f.rate + padding) * 4;
    } else {
        f.samples = f.layer == 3 && !one ? 576 : 1152;
        f.size = qint64(f.samples / 8) * f.kbps * 1000 / f.rate + padding;
    }
    if (f.size < 4)
        return std::nullopt;
    return f;
}

Reading framesLength(quint32 frames, const Frame &f)
{
    if (frames == 0)
        return engine();
    return length((qint64(frames) * f.samples * 1000 + f.rate / 2) / f.rate);
}

Reading mp3(const Windows &ws, qint64 total)
{
    // A head shorter than was asked for is the whole recording: nothing more to read.
    const bool headFull = ws.head.bytes.size() >= kHeadBytes;
    // The ID3v2 tags before the first frame.
    qint64 pos = 0;
    for (int tags = 0;; ++tags) {
        const Window *w = ws.holding(pos, 10);
        if (!w) {
            if ((total >= 0 && pos + 10 > total) || ws.later.at >= 0 || !headFull)
                return engine();
            return more(pos);
        }
        if (!w->is(pos, "ID3"))
            break;
        const quint8 flags = w->u8(pos + 5);
        qint64 size = 0;
        for (int i = 6; i < 10; ++i) {
            if (w->u8(pos + i) & 0x80)
                return engine(); // not a synchsafe size
            size = size << 7 | w->u8(pos + i);
        }
        pos += 10 + size + ((flags & 0x10) ? 10 : 0);
        if (tags >= 8)
            return engine();
    }
    if (total >= 0 && pos >= total)
        return engine();
    // The first frame with room for its headers (or up to the end).
    const qint64 need = total >= 0 ? std::min<qint64>(64, total - pos) : 64;
    const Window *w = ws.holding(pos, need);
    if (!w)
        return ws.later.at >= 0 || !headFull ? engine() : more(pos);
    const std::optional<Frame> first = frameAt(*w, pos);
    if (!first)
        return engine();
    // A frame count: a Xing or Info header in the first frame's side data, or a VBRI header.
    if (first->layer == 3) {
        const qint64 side = first->version == 3 ? (first->mono ? 17 : 32) : (first->mono ? 9 : 17);
        const qint64 xing = pos + 4 + side;
        if (w->is(xing, "Xing") || w->is(xing, "Info")) {
            if (!w->has(xing, 12) || !(w->be32(xing + 4) & 1))
                return engine();
            return framesLength(w->be32(xing + 8), *first);
        }
        const qint64 vbri = pos + 4 + 32;
        if (w->is(vbri, "VBRI")) {
            if (!w->has(vbri, 18) || w->be16(vbri + 4) != 1)
                return engine();
            return framesLength(w->be32(vbri + 14), *first);
        }
    }
    // None: of a constant bit rate, the length is its size over the rate.
    if (total < 0)
        return engine();
    qint64 at = pos;
    for (int n = 0; n < kFramesAgreeing && at < total; ++n) {
        if (!w->has(at, 4))
            break; // past what was read
        const std::optional<Frame> next = frameAt(*w, at);
        if (!next) {
            if (total - at == 128 && w->is(at, "TAG"))
                break;
            return engine();
        }
        if (next->kbps != first->kbps || next->rate != first->rate || next->layer != first->layer)
            return engine(); // a variable bit rate: the engine reads it
        at += next->size;
    }
    return length(((total - pos) * 8 + first->kbps / 2) / first->kbps);
}

Reading wav(const Window &w, qint64 total)
{
    if (total < 0)
        return engine();
    qint64 pos = 12;
    int format = 0, channels = 0, bits = 0;
    qint64 rate = 0;
    for (int n = 0; n < kChunksRead && w.has(pos, 8); ++n) {
        const qint64 size = w.le32(pos + 4);
        if (w.is(pos, "fmt ")) {
            if (size < 16 || !w.has(pos + 8, 16))
                return engine();
            format = w.le16(pos + 8);
            channels = w.le16(pos + 10);
            rate = w.le32(pos + 12);
            bits = w.le16(pos + 22);
        } else if (w.is(pos, "data")) {
            const bool pcm = (format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32))
                             || (format == 3 && (bits == 32 || bits == 64));
            // A data size of 0 or past the file's end is an engine's guess.
            if (!pcm || channels <= 0 || rate <= 0 || size <= 0 || pos + 8 + size > total)
                return engine();
            const qint64 samples = size * 8 / (qint64(channels) * bits);
            return length((samples * 1000 + rate / 2) / rate);
        }
        pos += 8 + size + (size & 1);
    }
    return engine();
}

// An MP4 (M4A) file's length is its movie header's (mvhd), read in its
// movie box wherever it stands: before the media or, past them, by a second read.
Reading mp4(const Windows &ws, qint64 total)
{
    const bool headFull = ws.head.bytes.size() >= kHeadBytes;
    qint64 pos = 0;
    for (int n = 0; n < kChunksRead; ++n) {
        const Window *w = ws.holding(pos, 16);
        if (!w && (total < 0 || total - pos >= 8))
            w = ws.holding(pos, 8);
        if (!w) {
            if (total >= 0 && pos + 8 > total)
                return engine();
            return ws.later.at >= 0 || !headFull ? engine() : more(pos);
        }
        qint64 size = w->be32(pos);
        qint64 header = 8;
        if (size == 1) {
            if (!w->has(pos, 16))
                return engine();
            const quint64 large = quint64(w->be32(pos + 8)) << 32 | w->be32(pos + 12);
            if (large > quint64(kLongest))
                return engine();
            size = qint64(large);
            header = 16;
        }
        if (size < header || (total >= 0 && pos + size > total))
            return engine(); // a box to the end of the file, or past it
        if (n == 0 && !w->is(pos + 4, "ftyp"))
            return engine();
        if (w->is(pos + 4, "moov")) {
            // Its children as far as they were read: the movie header, and no
            // fragments (their length is the fragments', which an engine adds up).
            const qint64 end = pos + size;
            std::optional<qint64> ms;
            for (qint64 at = pos + header; at < end && w->has(at, 8);) {
                const qint64 child = w->be32(at);
                if (child < 8 || at + child > end)
                    return engine();
                if (w->is(at + 4, "mvex"))
                    return engine();
                if (w->is(at + 4, "mvhd") && !ms) {
                    if (!w->has(at + 8, 32))
                        return engine();
                    const int version = w->u8(at + 8);
                    qint64 scale = 0, duration = 0;
                    if (version == 1) {
                        scale = w->be32(at + 8 + 20);
                        duration = qint64(quint64(w->be32(at + 8 + 24)) << 32 | w->be32(at + 8 + 28));
                    } else if (version == 0) {
                        scale = w->be32(at + 8 + 12);
                        duration = w->be32(at + 8 + 16);
                        if (duration == 0xFFFFFFFFLL)
                            return engine(); // not known
                    } else {
                        return engine();
                    }
                    if (scale <= 0 || duration <= 0 || duration > kLongest)
                        return engine();
                    ms = (duration * 1000 + scale / 2) / scale;
                }
                at += child;
            }
            return ms ? length(*ms) : engine();
        }
        pos += size;
    }
    return engine();
}

} // namespace

Reading lengthOf(QByteArrayView head, qint64 total, QByteArrayView later, qint64 laterAt)
{
    Windows ws{{head, 0}, {later, later.isEmpty() ? -1 : laterAt}};
    if (ws.head.is(0, "RIFF"))
        return ws.head.is(8, "WAVE") ? wav(ws.head, total) : engine();
    if (ws.head.is(4, "ftyp"))
        return mp4(ws, total);
    return mp3(ws, total);
}

} // namespace Platform::RecordingHeader
