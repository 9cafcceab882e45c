#pragma once

// Small JSON caches of record lists: one file per key in a private folder of
// the user's application data ("<AppData>/LumeraMac/<key>.json"). Each file
// holds one JSON array of records in their JSON form, dates as ISO 8601 UTC
// whole seconds. A file is used whole or not at all; failures are silent.

#include "records/JsonForm.h"

#include <QJsonArray>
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
// Deletes the file of `key`; a missing file is no failure.
void remove(const QString &key);
// The file's array; absent when it is missing, unreadable or not a JSON array.
std::optional<QJsonArray> loadArray(const QString &key);

template<typename T>
void save(const QList<T> &items, const QString &key)
{
    QJsonArray array;
    for (const T &item : items)
        array.append(item.toJson(Records::DateForm::Iso8601));
    saveArray(array, key);
}

// The whole list, or absent when the file or any one element does not read.
template<typename T>
std::optional<QList<T>> load(const QString &key)
{
    const std::optional<QJsonArray> array = loadArray(key);
    if (!array)
        return std::nullopt;
    QList<T> out;
    out.reserve(array->size());
    try {
        for (const QJsonValue &v : *array) {
            if (!v.isObject())
                return std::nullopt;
            out.append(T::fromJson(v.toObject(), Records::DateForm::Iso8601));
        }
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return out;
}

} // namespace DiskCache
