#pragma once

// The ways the client reads a transfer, each tried once against a server
// (see CutServer): what the call returned, and what the caches kept of it.

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace TestSupport {

enum class ReadPath { guiRead, threadRead, fetchMedia, attachmentCache, avatarCache };
inline constexpr ReadPath kReadPaths[] = {ReadPath::guiRead, ReadPath::threadRead, ReadPath::fetchMedia,
                                          ReadPath::attachmentCache, ReadPath::avatarCache};
const char *name(ReadPath path);
// Media paths read pictures; the others JSON.
bool readsPicture(ReadPath path);

// A PNG of noise, `side` pixels square: it stays as large as its pixels once
// compressed.
QByteArray noisePicture(int side);
// A JSON object whose "items" holds `items` small records.
QByteArray itemsJson(int items);

struct PathOutcome {
    bool succeeded = false;  // the call returned a body (a cache: said its copy is there)
    QByteArray body;         // what the call returned (a picture's bytes: the bytes decoded)
    bool kept = false;       // a cache kept something: a file, a picture in memory or on disk
    bool keptWhole = false;  // what it kept is exactly the whole answer
    QString error;           // the failure's text
    qint64 ms = 0;           // how long the call took
};

// One read of `base` + a path of its own (`round` keeps the caches' keys
// apart) through `path`; `expected` is the whole body the server meant to
// send; `scratch` an empty folder for the caches.
QCoro::Task<PathOutcome> readThrough(ReadPath path, QString base, QByteArray expected, QString scratch, int round);

} // namespace TestSupport
