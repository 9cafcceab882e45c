#pragma once

// Shared by the fuzz targets: a failed property stops the run with a message
// (libFuzzer then keeps the input as a crash).

#include "api/Api.h"
#include "base/Config.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#define FUZZ_CHECK(cond)                                                                   \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

namespace Fuzz {

// The input as the body of an answer.
inline QByteArray body(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The body as one JSON object, or nothing where the reader refuses it.
inline std::optional<QJsonObject> objectOf(const QByteArray &body)
{
    try {
        return Api::parseObject(body);
    } catch (const Lumera::Error &) {
        return std::nullopt;
    }
}

// The local demo school the service settings point at.
inline const QString kDemoService = QStringLiteral("http://127.0.0.1:8765");

// Points the service settings at the demo school, once per run: the
// addresses the targets check are made against it.
inline void useDemoService()
{
    static const bool configured = [] {
        Lumera::Config c;
        c.baseURL = kDemoService;
        c.schoolSlug = QStringLiteral("demo");
        Lumera::Config::set(c);
        return true;
    }();
    (void)configured;
}

// An address made from a server path lands on the demo school.
inline bool onDemoService(const QUrl &url)
{
    return url.host() == QUrl(kDemoService).host();
}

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
