#pragma once

// Readers of JSON values: every endpoint maps its answer through these and
// names only its exceptions. A missing member or JSON null counts as absent.

#include "records/JsonStream.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Api::Read {

// Value-level readers.
std::optional<QString> text(const QJsonValue &v);
std::optional<QString> nonEmptyText(const QJsonValue &v);
double number(const QJsonValue &v);                     // 0 when unreadable
std::optional<double> optNumber(const QJsonValue &v);
std::optional<double> jsonNumber(const QJsonValue &v);  // JSON numbers (and true/false) only
int64_t integer(const QJsonValue &v);                   // number cut toward zero; 0 out of range
std::optional<int64_t> wholeNumber(const QJsonValue &v);
bool boolean(const QJsonValue &v, bool fallback = false);
std::optional<bool> optBoolean(const QJsonValue &v);
std::optional<QDateTime> timestamp(const QJsonValue &v);
QDateTime timestampOrNow(const QJsonValue &v);          // the current time when it does not read
std::optional<QJsonObject> object(const QJsonValue &v);
QList<QJsonObject> objects(const QJsonValue &v);        // empty unless an array of objects only
std::optional<QStringList> texts(const QJsonValue &v);  // an array of strings only
// A list answer given either as a bare array of objects or as an object's "items".
QList<QJsonObject> listOrItems(const QJsonValue &v);

// The same readers over a value read in place from a document's bytes.
std::optional<QString> text(const Json::Value &v);
std::optional<QString> nonEmptyText(const Json::Value &v);
double number(const Json::Value &v);
std::optional<double> optNumber(const Json::Value &v);
std::optional<double> jsonNumber(const Json::Value &v);
int64_t integer(const Json::Value &v);
std::optional<int64_t> wholeNumber(const Json::Value &v);
bool boolean(const Json::Value &v, bool fallback = false);
std::optional<bool> optBoolean(const Json::Value &v);
std::optional<QDateTime> timestamp(const Json::Value &v);
QDateTime timestampOrNow(const Json::Value &v);
QList<Json::Value> objects(const Json::Value &v);
std::optional<QStringList> texts(const Json::Value &v);

// An answer's bytes as a document read in place: absent for a bare value
// (which reads as no records); invalid JSON throws Lumera::JsonError, as
// parseObject does.
std::optional<Json::Document> answerDocument(QByteArray body);
// The last member named `key`; undefined when there is none or `object` is no object.
Json::Value member(Json::Value object, std::string_view key);

// Member readers.
inline std::optional<QString> text(const QJsonObject &o, const char *key) { return text(o.value(QLatin1String(key))); }
inline std::optional<QString> nonEmptyText(const QJsonObject &o, const char *key) { return nonEmptyText(o.value(QLatin1String(key))); }
inline QString textOr(const QJsonObject &o, const char *key, const QString &fallback = QString())
{
    return text(o, key).value_or(fallback);
}
inline double number(const QJsonObject &o, const char *key) { return number(o.value(QLatin1String(key))); }
inline std::optional<double> optNumber(const QJsonObject &o, const char *key) { return optNumber(o.value(QLatin1String(key))); }
inline std::optional<double> jsonNumber(const QJsonObject &o, const char *key) { return jsonNumber(o.value(QLatin1String(key))); }
inline int64_t integer(const QJsonObject &o, const char *key) { return integer(o.value(QLatin1String(key))); }
inline std::optional<int64_t> wholeNumber(const QJsonObject &o, const char *key) { return wholeNumber(o.value(QLatin1String(key))); }
inline bool boolean(const QJsonObject &o, const char *key, bool fallback = false) { return boolean(o.value(QLatin1String(key)), fallback); }
inline std::optional<bool> optBoolean(const QJsonObject &o, const char *key) { return optBoolean(o.value(QLatin1String(key))); }
inline std::optional<QDateTime> timestamp(const QJsonObject &o, const char *key) { return timestamp(o.value(QLatin1String(key))); }
inline QDateTime timestampOrNow(const QJsonObject &o, const char *key) { return timestampOrNow(o.value(QLatin1String(key))); }
inline std::optional<QJsonObject> object(const QJsonObject &o, const char *key) { return object(o.value(QLatin1String(key))); }
inline QJsonObject objectOrEmpty(const QJsonObject &o, const char *key) { return object(o, key).value_or(QJsonObject()); }
inline QList<QJsonObject> objects(const QJsonObject &o, const char *key) { return objects(o.value(QLatin1String(key))); }
inline std::optional<QStringList> texts(const QJsonObject &o, const char *key) { return texts(o.value(QLatin1String(key))); }

} // namespace Api::Read

namespace Api {
// The number reader under the name the record readers use.
inline double num(const QJsonValue &v) { return Read::number(v); }
} // namespace Api
