#pragma once

// Small JSON caches of record lists: one file per key in a private folder of
// the user's application data ("<AppData>/LumeraMac/<key>.json"). Each file
// holds one JSON array of records in their JSON form, dates as ISO 8601 UTC
// whole seconds. A file is used whole or not at all; failures are silent.

#include "records/JsonForm.h"
#include "records/JsonStream.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <exception>
#include <optional>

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
// Sizes the text buffer once a few records show how long one is.
void reserveForRecords(QByteArray &out, qsizetype written, qsizetype done, qsizetype total);

// The file text of a list: the compact text of a JSON array of the records,
// made one record at a time straight into the text, never as a second
// whole-document tree beside the records.
template<typename T>
QByteArray encode(const QList<T> &items)
{
    QByteArray out;
    out.append('[');
    qsizetype done = 0;
    for (const T &item : items) {
        if (done > 0)
            out.append(',');
        appendRecordText(out, item.toJson(Records::DateForm::Iso8601));
        if (++done == 16)
            reserveForRecords(out, out.size(), done, items.size());
    }
    out.append(']');
    return out;
}

template<typename T>
void save(const QList<T> &items, const QString &key)
{
    const QString path = pathFor(key);
    if (!path.isEmpty())
        writeFile(path, encode(items));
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
// missing, unreadable or not a JSON array. Safe on any thread.
std::optional<Json::Document> readDocument(const QString &path);

// How many records the list read so far judges the `bytesLeft` still to read
// to hold, from the bytes its `done` records took (an eighth to spare).
inline qsizetype recordsAhead(qsizetype done, qsizetype bytesDone, qsizetype bytesLeft)
{
    if (done <= 0 || bytesDone <= 0 || bytesLeft <= 0)
        return 0;
    const qsizetype perRecord = bytesDone / done + 1;
    return bytesLeft / perRecord + bytesLeft / perRecord / 8 + 1;
}
inline constexpr qsizetype kRecordsToJudge = 16;

// Records that read straight from the file's bytes (no tree in between).
template<typename T>
concept ReadInPlace = requires(const Records::StreamReader &object) { T::fromJson(object); };

// The records of the array file at `path`; absent when the file or any one
// element does not read. Safe on any thread.
template<ReadInPlace T>
std::optional<QList<T>> readList(const QString &path)
{
    const std::optional<Json::Document> doc = readDocument(path);
    if (!doc)
        return std::nullopt;
    QList<T> out;
    const char *const bytesEnd = doc->bytes().constData() + doc->bytes().size();
    const char *first = nullptr;
    try {
        for (Json::Elements e(doc->root()); e.next();) {
            if (!e.value().isObject())
                return std::nullopt;
            const Records::StreamReader object(e.value(), Records::DateForm::Iso8601);
            e.skipTo(object.end());
            if (!first)
                first = e.value().position();
            out.append(T::fromJson(object));
            // The list is sized once a few records show how long one is,
            // not grown (and moved) record by record.
            if (out.size() == kRecordsToJudge)
                out.reserve(out.size() + recordsAhead(out.size(), object.end() - first, bytesEnd - object.end()));
        }
    } catch (const std::exception &) {
        return std::nullopt;
    }
    out.squeeze();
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
