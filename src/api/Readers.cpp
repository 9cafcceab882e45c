#include "api/Readers.h"

#include "api/Api.h"
#include "base/Clock.h"
#include "base/Numbers.h"

namespace Api::Read {

std::optional<QString> text(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

std::optional<QString> nonEmptyText(const QJsonValue &v)
{
    if (v.isString()) {
        QString s = v.toString();
        if (!s.isEmpty())
            return s;
    }
    return std::nullopt;
}

std::optional<double> jsonNumber(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isBool())
        return v.toBool() ? 1.0 : 0.0;
    return std::nullopt;
}

std::optional<double> optNumber(const QJsonValue &v)
{
    if (auto n = jsonNumber(v))
        return n;
    if (v.isString())
        return Lumera::parseCDouble(v.toString());
    return std::nullopt;
}

double number(const QJsonValue &v)
{
    return optNumber(v).value_or(0.0);
}

int64_t integer(const QJsonValue &v)
{
    return Lumera::truncToInt64(number(v));
}

std::optional<int64_t> wholeNumber(const QJsonValue &v)
{
    const auto n = jsonNumber(v);
    if (!n || !Lumera::isWholeInt64(*n))
        return std::nullopt;
    return static_cast<int64_t>(*n);
}

std::optional<bool> optBoolean(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d == 0.0)
            return false;
        if (d == 1.0)
            return true;
    }
    return std::nullopt;
}

bool boolean(const QJsonValue &v, bool fallback)
{
    return optBoolean(v).value_or(fallback);
}

std::optional<QDateTime> timestamp(const QJsonValue &v)
{
    return Api::parseISO(text(v));
}

QDateTime timestampOrNow(const QJsonValue &v)
{
    if (auto t = timestamp(v))
        return *t;
    return Lumera::now();
}

std::optional<QJsonObject> object(const QJsonValue &v)
{
    if (v.isObject())
        return v.toObject();
    return std::nullopt;
}

QList<QJsonObject> objects(const QJsonValue &v)
{
    QList<QJsonObject> out;
    if (!v.isArray())
        return out;
    const QJsonArray arr = v.toArray();
    out.reserve(arr.size());
    for (const QJsonValue &e : arr) {
        if (!e.isObject())
            return {};
        out.append(e.toObject());
    }
    return out;
}

std::optional<QStringList> texts(const QJsonValue &v)
{
    if (!v.isArray())
        return std::nullopt;
    const QJsonArray arr = v.toArray();
    QStringList out;
    out.reserve(arr.size());
    for (const QJsonValue &e : arr) {
        if (!e.isString())
            return std::nullopt;
        out.append(e.toString());
    }
    return out;
}

QList<QJsonObject> listOrItems(const QJsonValue &v)
{
    if (v.isArray())
        return objects(v);
    if (v.isObject())
        return objects(v.toObject(), "items");
    return {};
}

} // namespace Api::Read
