// A recording's first bytes as its length is read from them: whatever they
// hold, every read stays within what was read, a length is positive and
// bounded, and a further read asked for lies past the first and is bounded.
// The input's first 8 bytes give the size the server tells (or none) and
// where the head ends and a later read begins.
#include "FuzzSupport.h"
#include "platform/RecordingHeader.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using Platform::RecordingHeader::Reading;
    if (size < 8)
        return 0;
    quint32 told = 0, split = 0;
    std::memcpy(&told, data, 4);
    std::memcpy(&split, data + 4, 4);
    // Copies of their own, so the sanitizer sees a read past either.
    const QByteArray rest(reinterpret_cast<const char *>(data + 8), qsizetype(size - 8));
    const qsizetype cut = rest.isEmpty() ? 0 : qsizetype(split % quint32(rest.size() + 1));
    const QByteArray head = rest.left(cut);
    const QByteArray later = rest.mid(cut);
    const qint64 total = (told & 1) ? -1 : qint64(told >> 1);
    for (int round = 0; round < 2; ++round) {
        const Reading r = round == 0 ? Platform::RecordingHeader::lengthOf(head, total)
                                     : Platform::RecordingHeader::lengthOf(head, total, later, qint64(told >> 8));
        if (r.kind == Reading::Kind::length)
            FUZZ_CHECK(r.ms > 0 && r.ms <= qint64(1e12));
        if (r.kind == Reading::Kind::more) {
            FUZZ_CHECK(r.from >= 10);
            FUZZ_CHECK(r.bytes > 0 && r.bytes <= Platform::RecordingHeader::kHeadBytes);
        }
    }
    return 0;
}
