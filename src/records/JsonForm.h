#pragma once

// The JSON form of the shared records (used by the disk caches): one object
// per record, keys named like the fields, optional fields left out when
// absent. Reading fails with RecordJsonError naming the key when a required
// member is missing, null or of another JSON type; nothing partial is made.

#include "base/Error.h"
#include "records/JsonStream.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <cstdint>
#include <functional>
#include <optional>

namespace Records {

class RecordJsonError : public Lumera::Error {
public:
    explicit RecordJsonError(const QString &key)
        : Lumera::Error(QStringLiteral("Неверное поле «%1» в сохранённых данных").arg(key)), m_key(key) {}
    const QString &key() const noexcept { return m_key; }

private:
    QString m_key;
};

// How dates are written and read; the caches use ISO 8601 in UTC to whole seconds.
enum class DateForm {
    Iso8601, // "2024-05-01T10:20:30Z"
};

QJsonValue writeDate(const QDateTime &date, DateForm form);
std::optional<QDateTime> readDate(const QJsonValue &value, DateForm form);
std::optional<QDateTime> readDate(const Json::Value &value, DateForm form);

// The typed readers of one member's value (present: neither missing nor
// null), for a value of a parsed tree or one read in place. Each throws
// RecordJsonError naming `key` when the value has another JSON type or does
// not read.
struct JsonValues {
    static QString string(const QJsonValue &v, const char *key);
    static QString string(const Json::Value &v, const char *key);
    static int64_t integer(const QJsonValue &v, const char *key);
    static int64_t integer(const Json::Value &v, const char *key);
    static double number(const QJsonValue &v, const char *key);
    static double number(const Json::Value &v, const char *key);
    static bool boolean(const QJsonValue &v, const char *key);
    static bool boolean(const Json::Value &v, const char *key);
    static QDateTime date(const QJsonValue &v, const char *key, DateForm form);
    static QDateTime date(const Json::Value &v, const char *key, DateForm form);
    static QStringList strings(const QJsonValue &v, const char *key);
    static QStringList strings(const Json::Value &v, const char *key);
    static QJsonObject object(const QJsonValue &v, const char *key);
    static QJsonArray array(const QJsonValue &v, const char *key);
};

// The texts of one list being read: a text met again, byte for byte, is the
// copy made the first time (no second decoding, no second allocation). The
// bytes read must outlive it. One thread at a time.
class TextShare {
public:
    // The string's text; throws RecordJsonError naming `key` for anything else.
    QString text(const Json::Value &v, const char *key);
    QStringList texts(const Json::Value &v, const char *key);
    // How many different texts it holds (for tests).
    qsizetype size() const { return m_texts.size(); }

private:
    QHash<QByteArrayView, QString> m_texts;
};

// The member readers a record's mapping uses, over `Source`'s present(key)
// (throws when missing or null) and optional(key) (absent then), whichever
// form the object has.
template<typename Source, typename V>
class MemberReaders {
public:
    QString string(const char *key) const { return JsonValues::string(self().present(key), key); }
    std::optional<QString> optString(const char *key) const { return opt<QString>(key, &JsonValues::string); }
    int64_t integer(const char *key) const { return JsonValues::integer(self().present(key), key); }
    std::optional<int64_t> optInteger(const char *key) const { return opt<int64_t>(key, &JsonValues::integer); }
    double number(const char *key) const { return JsonValues::number(self().present(key), key); }
    std::optional<double> optNumber(const char *key) const { return opt<double>(key, &JsonValues::number); }
    bool boolean(const char *key) const { return JsonValues::boolean(self().present(key), key); }
    std::optional<bool> optBoolean(const char *key) const { return opt<bool>(key, &JsonValues::boolean); }
    QDateTime date(const char *key) const { return JsonValues::date(self().present(key), key, m_dates); }
    std::optional<QDateTime> optDate(const char *key) const
    {
        const auto v = self().optional(key);
        if (!v)
            return std::nullopt;
        return JsonValues::date(*v, key, m_dates);
    }
    QStringList strings(const char *key) const { return JsonValues::strings(self().present(key), key); }
    std::optional<QStringList> optStrings(const char *key) const { return opt<QStringList>(key, &JsonValues::strings); }
    // Texts that recur among the records of a list (labels, tags, first
    // names): the same as the readers above, shared with the equal texts
    // read before when the reader shares texts.
    QString sharedString(const char *key) const { return self().sharedText(self().present(key), key); }
    std::optional<QString> optSharedString(const char *key) const
    {
        const auto v = self().optional(key);
        if (!v)
            return std::nullopt;
        return self().sharedText(*v, key);
    }
    std::optional<QStringList> optSharedStrings(const char *key) const
    {
        const auto v = self().optional(key);
        if (!v)
            return std::nullopt;
        return self().sharedTexts(*v, key);
    }

    DateForm dates() const { return m_dates; }

protected:
    explicit MemberReaders(DateForm dates) : m_dates(dates) {}

private:
    const Source &self() const { return static_cast<const Source &>(*this); }
    template<typename T>
    std::optional<T> opt(const char *key, T (*read)(const V &, const char *)) const
    {
        const auto v = self().optional(key);
        if (!v)
            return std::nullopt;
        return read(*v, key);
    }

    DateForm m_dates;
};

class JsonReader : public MemberReaders<JsonReader, QJsonValue> {
public:
    JsonReader(const QJsonObject &object, DateForm dates = DateForm::Iso8601) : MemberReaders(dates), m_o(object) {}

    QJsonObject object(const char *key) const { return JsonValues::object(present(key), key); }
    std::optional<QJsonObject> optObject(const char *key) const
    {
        const auto v = optional(key);
        if (!v)
            return std::nullopt;
        return JsonValues::object(*v, key);
    }
    QJsonArray array(const char *key) const { return JsonValues::array(present(key), key); }
    std::optional<QJsonArray> optArray(const char *key) const
    {
        const auto v = optional(key);
        if (!v)
            return std::nullopt;
        return JsonValues::array(*v, key);
    }

    // A list of nested records; any element that fails fails the whole read.
    template<typename T>
    QList<T> list(const char *key, T (*read)(const QJsonObject &, DateForm)) const
    {
        return readList<T>(array(key), key, read);
    }
    template<typename T>
    std::optional<QList<T>> optList(const char *key, T (*read)(const QJsonObject &, DateForm)) const
    {
        const auto arr = optArray(key);
        if (!arr)
            return std::nullopt;
        return readList<T>(*arr, key, read);
    }

    // Nested records through their own T::fromJson(object, DateForm).
    template<typename T>
    T record(const char *key) const
    {
        return T::fromJson(object(key), dates());
    }
    template<typename T>
    std::optional<T> optRecord(const char *key) const
    {
        const auto o = optObject(key);
        if (!o)
            return std::nullopt;
        return T::fromJson(*o, dates());
    }
    template<typename T>
    QList<T> records(const char *key) const
    {
        return list<T>(key, &T::fromJson);
    }

    const QJsonObject &raw() const { return m_o; }

    QJsonValue present(const char *key) const;                 // throws when missing or null
    std::optional<QJsonValue> optional(const char *key) const; // absent when missing or null
    QString sharedText(const QJsonValue &v, const char *key) const { return JsonValues::string(v, key); }
    QStringList sharedTexts(const QJsonValue &v, const char *key) const { return JsonValues::strings(v, key); }

private:
    template<typename T>
    QList<T> readList(const QJsonArray &arr, const char *key, T (*read)(const QJsonObject &, DateForm)) const
    {
        QList<T> out;
        out.reserve(arr.size());
        for (const QJsonValue &v : arr) {
            if (!v.isObject())
                throw RecordJsonError(QString::fromLatin1(key));
            out.append(read(v.toObject(), dates()));
        }
        return out;
    }

    const QJsonObject &m_o;
};

// The same readers over an object read in place: its members are listed
// once, and a key repeated in the text reads as its last value.
class StreamReader : public MemberReaders<StreamReader, Json::Value> {
public:
    // With `share`, the shared readers take the texts met before from it.
    explicit StreamReader(Json::Value object, DateForm dates = DateForm::Iso8601, TextShare *share = nullptr);

    // One past the object (for Json::Elements::skipTo).
    const char *end() const { return m_end; }

    Json::Value present(const char *key) const;
    std::optional<Json::Value> optional(const char *key) const;
    QString sharedText(const Json::Value &v, const char *key) const
    {
        return m_share ? m_share->text(v, key) : JsonValues::string(v, key);
    }
    QStringList sharedTexts(const Json::Value &v, const char *key) const
    {
        return m_share ? m_share->texts(v, key) : JsonValues::strings(v, key);
    }

private:
    Json::Value find(const char *key) const;

    struct Member {
        std::string_view key;
        bool escaped;
        Json::Value value;
    };
    QVarLengthArray<Member, 24> m_members;
    const char *m_end = nullptr;
    TextShare *m_share = nullptr;
};

class JsonWriter {
public:
    explicit JsonWriter(DateForm dates = DateForm::Iso8601) : m_dates(dates) {}

    void put(const char *key, const QString &v) { m_o.insert(QLatin1String(key), v); }
    void put(const char *key, int64_t v) { m_o.insert(QLatin1String(key), static_cast<qint64>(v)); }
    void put(const char *key, int v) { m_o.insert(QLatin1String(key), v); }
    void put(const char *key, double v) { m_o.insert(QLatin1String(key), v); }
    void put(const char *key, bool v) { m_o.insert(QLatin1String(key), v); }
    void put(const char *key, const QDateTime &v) { m_o.insert(QLatin1String(key), writeDate(v, m_dates)); }
    void put(const char *key, const QStringList &v) { m_o.insert(QLatin1String(key), QJsonArray::fromStringList(v)); }
    void put(const char *key, const QJsonObject &v) { m_o.insert(QLatin1String(key), v); }
    void put(const char *key, const QJsonArray &v) { m_o.insert(QLatin1String(key), v); }
    void put(const char *key, const char *v) = delete; // would pick bool

    template<typename T>
    void put(const char *key, const std::optional<T> &v)
    {
        if (v)
            put(key, *v);
    }
    template<typename T>
    void putList(const char *key, const QList<T> &items, QJsonObject (*write)(const T &, DateForm))
    {
        QJsonArray arr;
        for (const T &item : items)
            arr.append(write(item, m_dates));
        m_o.insert(QLatin1String(key), arr);
    }
    template<typename T>
    void putList(const char *key, const std::optional<QList<T>> &items, QJsonObject (*write)(const T &, DateForm))
    {
        if (items)
            putList(key, *items, write);
    }

    // Nested records through their own toJson(DateForm).
    template<typename T>
    void putRecord(const char *key, const T &v)
    {
        m_o.insert(QLatin1String(key), v.toJson(m_dates));
    }
    template<typename T>
    void putRecord(const char *key, const std::optional<T> &v)
    {
        if (v)
            putRecord(key, *v);
    }
    template<typename T>
    void putRecords(const char *key, const QList<T> &items)
    {
        QJsonArray arr;
        for (const T &item : items)
            arr.append(item.toJson(m_dates));
        m_o.insert(QLatin1String(key), arr);
    }

    DateForm dates() const { return m_dates; }
    QJsonObject result() const { return m_o; }

private:
    QJsonObject m_o;
    DateForm m_dates;
};

} // namespace Records
