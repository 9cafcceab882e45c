#pragma once

// Small JSON caches of record lists: one file per key in a private folder of
// the user's application data ("<AppData>/LumeraMac/<key>.json"). Each file
// holds one JSON array of records in their JSON form, dates as ISO 8601 UTC
// whole seconds. A file is used whole or not at all; failures are silent.

#include "base/Background.h"
#include "base/PrivateTemp.h"
#include "records/JsonForm.h"
#include "records/JsonStream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

namespace DiskCache {

// The cache folder (mode 0700); each call makes sure it exists. Empty when no
// data location is known.
QString dir();

// Atomically replaces the file of `key` (mode 0600); any failure keeps the old file.
void saveArray(const QJsonArray &array, const QString &key);
// The file of `key`; empty for a key that may not name a file or without a folder.
QString pathFor(const QString &key);
// Whether `key` can name a cache file (letters, digits, '_' and '-').
bool isKey(const QString &key);
// Atomically replaces the file at `path` (from pathFor) with `bytes` (mode 0600);
// any failure keeps the old file. Safe on any thread.
bool writeFile(const QString &path, const QByteArray &bytes);
// The file's text, parsed; absent when it is missing, unreadable or not a
// JSON array. Safe on any thread.
std::optional<QJsonArray> readFile(const QString &path);
// Who wrote the list at `path` (from pathFor): the text of "<key>.owner"
// beside it; empty when unknown. The list files keep their own form.
QString ownerOf(const QString &path);
// Marks the list at `path` as written by `owner`; an empty owner removes the
// mark. False when the mark could not be written.
bool setOwner(const QString &path, const QString &owner);

// Deletes the file of `key` and its owner mark; a missing file is no failure.
void remove(const QString &key);
// The file's array; absent when it is missing, unreadable or not a JSON array.
std::optional<QJsonArray> loadArray(const QString &key);

// Appends the compact JSON text of one record to a list's file text.
void appendRecordText(QByteArray &out, const QJsonObject &record);
// About how long a piece of a file's text is before it is handed on.
inline constexpr qsizetype kPieceBytes = 128 * 1024;

// The file text of a list: the compact text of a JSON array of the records,
// made one record at a time and handed to `piece` about kPieceBytes at a
// time (a list's whole text is never held at once, nor a whole-document tree
// beside the records). False as soon as `piece` returns false.
template<typename T, typename Piece>
bool encodeInPieces(const QList<T> &items, Piece &&piece)
{
    QByteArray out;
    out.reserve(kPieceBytes + kPieceBytes / 4);
    out.append('[');
    bool first = true;
    for (const T &item : items) {
        if (!first)
            out.append(',');
        first = false;
        appendRecordText(out, item.toJson(Records::DateForm::Iso8601));
        if (out.size() >= kPieceBytes) {
            if (!piece(QByteArrayView(out)))
                return false;
            out.resize(0); // keeps its room for the next piece
        }
    }
    out.append(']');
    return piece(QByteArrayView(out));
}

// The whole file text of a list (see encodeInPieces).
template<typename T>
QByteArray encode(const QList<T> &items)
{
    QByteArray whole;
    encodeInPieces(items, [&whole](QByteArrayView piece) {
        whole.append(piece);
        return true;
    });
    return whole;
}

template<typename T>
void save(const QList<T> &items, const QString &key)
{
    const QString path = pathFor(key);
    if (path.isEmpty())
        return;
    Lumera::PrivateFileWrite file(path);
    if (encodeInPieces(items, [&file](QByteArrayView piece) { return file.append(piece); }))
        file.commit();
}

// The records of a read array; absent when any one element does not read.
template<typename T>
std::optional<QList<T>> decode(const QJsonArray &array)
{
    QList<T> out;
    out.reserve(array.size());
    try {
        for (const QJsonValue &v : array) {
            if (!v.isObject())
                return std::nullopt;
            out.append(T::fromJson(v.toObject(), Records::DateForm::Iso8601));
        }
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return out;
}

// The file's text, checked as JSON and read in place; absent when it is
// missing, unreadable or not a JSON array. `starts`, when given, receives
// where each element of the array starts. Safe on any thread.
std::optional<Json::Document> readDocument(const QString &path, std::vector<const char *> *starts = nullptr);

// Records that read straight from the file's bytes (no tree in between).
template<typename T>
concept ReadInPlace = requires(const Records::StreamReader &object) { T::fromJson(object); };

// Makes the pages of [begin, begin + bytes) present and writable in one
// step, where the system can (else they come one fault at a time as they are
// first written). For large buffers about to be filled whole.
void prefault(void *begin, qsizetype bytes);

// Records of `count` objects starting at `starts` into `out` (texts shared
// within the run); false when any one does not read.
template<ReadInPlace T>
bool readRecordsAt(const char *const *starts, qsizetype count, T *out)
{
    Records::TextShare texts;
    try {
        for (qsizetype i = 0; i < count; ++i) {
            const Json::Value value(starts[i]);
            if (!value.isObject())
                return false;
            out[i] = T::fromJson(Records::StreamReader(value, Records::DateForm::Iso8601, &texts));
        }
    } catch (...) {
        return false;
    }
    return true;
}

// A long list is read in this many runs side by side (one on the calling
// thread), each of at least kRecordsPerRun records.
inline constexpr qsizetype kRecordsPerRun = 2000;
int readRuns(qsizetype records);

// The records of the array file at `path`; absent when the file or any one
// element does not read. Safe on any thread.
template<ReadInPlace T>
std::optional<QList<T>> readList(const QString &path)
{
    // Where each record starts comes with the check.
    std::vector<const char *> starts;
    const std::optional<Json::Document> doc = readDocument(path, &starts);
    if (!doc)
        return std::nullopt;
    const qsizetype total = doc->rootSize();
    const int runs = readRuns(total);
    if (runs <= 1) {
        // Sized once, exactly (the check counted the records): never grown,
        // moved or trimmed record by record.
        QList<T> out;
        out.reserve(total);
        prefault(out.data(), total * qsizetype(sizeof(T)));
        // Labels, tags and first names recur: each is made once per list.
        Records::TextShare texts;
        try {
            for (Json::Elements e(doc->root()); e.next();) {
                if (!e.value().isObject())
                    return std::nullopt;
                const Records::StreamReader object(e.value(), Records::DateForm::Iso8601, &texts);
                e.skipTo(object.end());
                out.append(T::fromJson(object));
            }
        } catch (const std::exception &) {
            return std::nullopt;
        }
        return out;
    }
    // The runs of records read side by side on workers and here.
    QList<T> out;
    out.reserve(qsizetype(starts.size()));
    prefault(out.data(), qsizetype(starts.size()) * qsizetype(sizeof(T)));
    out.resize(qsizetype(starts.size()));
    T *const records = out.data();
    const qsizetype per = (qsizetype(starts.size()) + runs - 1) / runs;
    std::vector<QFuture<bool>> others;
    for (qsizetype from = per; from < qsizetype(starts.size()); from += per) {
        const qsizetype count = std::min(per, qsizetype(starts.size()) - from);
        others.push_back(QtConcurrent::run(Lumera::workerPool(), &readRecordsAt<T>, starts.data() + from, count, records + from));
    }
    bool ok = readRecordsAt<T>(starts.data(), std::min(per, qsizetype(starts.size())), records);
    // (Waiting runs a run here when no worker is free.)
    for (QFuture<bool> &run : others)
        ok = run.result() && ok;
    if (!ok)
        return std::nullopt;
    return out;
}

// The whole list, or absent when the file or any one element does not read.
template<typename T>
std::optional<QList<T>> load(const QString &key)
{
    if constexpr (ReadInPlace<T>) {
        const QString path = pathFor(key);
        if (path.isEmpty())
            return std::nullopt;
        return readList<T>(path);
    } else {
        const std::optional<QJsonArray> array = loadArray(key);
        if (!array)
            return std::nullopt;
        return decode<T>(*array);
    }
}

} // namespace DiskCache
