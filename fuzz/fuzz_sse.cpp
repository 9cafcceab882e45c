// The event-stream splitter: the lines do not depend on how the bytes are
// cut into chunks, no line passes the cap, and every line reads safely.
#include "FuzzSupport.h"
#include "api/InboxSSE.h"

#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the chunk sizes and a small cap; the rest is the stream.
    const int step = 1 + data[0] % 17;
    const qsizetype cap = 1 + data[1] % 64;
    const QByteArray stream(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    const auto run = [&](int chunk, qsizetype max, QList<QByteArray> &lines) {
        Inbox::LineSplitter s(max);
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            if (!s.feed(stream.mid(at, chunk), [&](const QByteArray &l) { lines << l; }))
                return false;
        }
        s.finish([&](const QByteArray &l) { lines << l; });
        return true;
    };
    QList<QByteArray> whole, chunked;
    const bool wholeFits = run(int(stream.size()) + 1, cap, whole);
    const bool chunkedFits = run(step, cap, chunked);
    FUZZ_CHECK(wholeFits == chunkedFits);
    FUZZ_CHECK(whole == chunked);
    for (const QByteArray &l : whole) {
        FUZZ_CHECK(l.size() <= cap);
        FUZZ_CHECK(!l.contains('\n') && !l.contains('\r'));
    }

    // Without the small cap every line is read as an event line.
    QList<QByteArray> lines;
    run(step, Inbox::LineSplitter::kMaxLineBytes, lines);
    for (const QByteArray &l : lines)
        Inbox::parseEventLine(l);
    return 0;
}
