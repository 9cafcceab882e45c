#pragma once

// Shared by the fuzz targets: a failed property stops the run with a message
// (libFuzzer then keeps the input as a crash).

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                   \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

namespace Fuzz {

// The record's cache form must read back, and written again give the same
// JSON. With `exact`, the record read back also equals the record itself
// (not so for records mapped from the service: the cache keeps whole seconds).
template<typename T>
void checkRoundTrip(const T &record, bool exact)
{
    const QJsonObject written = record.toJson();
    T back;
    try {
        back = T::fromJson(written);
    } catch (...) {
        std::fprintf(stderr, "a written record does not read back: %s\n",
                     QJsonDocument(written).toJson(QJsonDocument::Compact).constData());
        std::abort();
    }
    if (exact)
        FUZZ_CHECK(back == record);
    FUZZ_CHECK(back.toJson() == written);
}

} // namespace Fuzz
