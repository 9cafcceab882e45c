#pragma once

#include "records/JsonForm.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace RecordsTest {

// A UTC instant from "yyyy-MM-ddTHH:mm:ssZ".
inline QDateTime utc(const char *iso)
{
    QDateTime d = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    EXPECT_TRUE(d.isValid()) << iso;
    return d.toUTC();
}

inline QJsonObject parse(const char *json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return doc.object();
}

// Writes the record, turns the object into text and back, and reads it again:
// the way the disk cache stores it.
template<typename T>
T throughText(const T &value)
{
    const QByteArray text = QJsonDocument(value.toJson()).toJson(QJsonDocument::Compact);
    return T::fromJson(QJsonDocument::fromJson(text).object());
}

// The key a failed read names; empty when the read succeeded.
template<typename T>
QString failingKey(const QJsonObject &json)
{
    try {
        (void)T::fromJson(json);
    } catch (const Records::RecordJsonError &e) {
        return e.key();
    }
    return QString();
}

inline QJsonObject without(QJsonObject o, const char *key)
{
    o.remove(QLatin1String(key));
    return o;
}

inline QJsonObject with(QJsonObject o, const char *key, const QJsonValue &value)
{
    o.insert(QLatin1String(key), value);
    return o;
}

inline QStringList sortedKeys(const QJsonObject &o)
{
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

inline QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

} // namespace RecordsTest
