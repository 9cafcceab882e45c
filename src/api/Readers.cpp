/*
 * Turns loosely typed JSON into Qt and C++ values, answering a value of the wrong kind with
 * nothing, a fallback or an empty list. The scalar rules are written once, as templates over
 * QJsonValue and Json::Value, and build on one another: the number readers on jsonNumberOf, the
 * timestamp readers on textOf. Thin public overloads then expose them for both classes. The list
 * readers are written out for each class and take an array whole or not at all.
 */
#include "api/Readers.h"

#include "api/Api.h"
#include "base/Clock.h"
#include "base/Numbers.h"

namespace Api::Read {

namespace {

template<typename V>
std::optional<QString> textOf(const V &v)
{
    if (v.isString())
        return v.toString();
    return std::nullopt;
}

template<typename V>
std::optional<QString> nonEmptyTextOf(const V &v)
{
    if (v.isString()) {
        QString s = v.toString();
        if (!s.isEmpty())
            return s;
    }
    return std::nullopt;
}

// Booleans count as 1 and 0 here, but strings do not; optNumberOf adds those.
template<typename V>
std::optional<double> jsonNumberOf(const V &v)
{
    if (v.isDouble())
        return v.toDouble();
    if (v.isBool())
        return v.toBool() ? 1.0 : 0.0;
    return std::nullopt;
}

template<typename V>
std::optional<double> optNumberOf(const V &v)
{
    if (auto n = jsonNumberOf(v))
        return n;
    if (v.isString())
        return Lumera::parseCDouble(v.toString());
    return std::nullopt;
}

template<typename V>
double numberOf(const V &v)
{
    return optNumberOf(v).value_or(0.0);
}

// Goes through optNumberOf, so strings are read too, unlike in wholeNumberOf.
template<typename V>
int64_t integerOf(const V &v)
{
    return Lumera::truncToInt64(numberOf(v));
}

template<typename V>
std::optional<int64_t> wholeNumberOf(const V &v)
{
    const auto n = jsonNumberOf(v);
    // The check must come before the cast, since casting a double outside the int64_t range is
    // undefined. 3.0 gives 3, while 3.5 gives nothing.
    if (!n || !Lumera::isWholeInt64(*n))
        return std::nullopt;
    return static_cast<int64_t>(*n);
}

// Only true, false and the numbers 0 and 1 read. For 2 or the string "true" there is no value, so
// booleanOf returns its fallback.
template<typename V>
std::optional<bool> optBooleanOf(const V &v)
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

template<typename V>
bool booleanOf(const V &v, bool fallback)
{
    return optBooleanOf(v).value_or(fallback);
}

// Only a string can give a time: a numeric timestamp reaches parseISO as no text.
template<typename V>
std::optional<QDateTime> timestampOf(const V &v)
{
    return Api::parseISO(textOf(v));
}

template<typename V>
QDateTime timestampOrNowOf(const V &v)
{
    if (auto t = timestampOf(v))
        return *t;
    return Lumera::now();
}

} // namespace

// Pastes the public name onto its template, so text calls textOf. boolean is written out below
// because it takes a second argument.
#define LUMERA_BOTH_FORMS(Type, name)                                   \
    Type name(const QJsonValue &v) { return name##Of(v); }              \
    Type name(const Json::Value &v) { return name##Of(v); }
LUMERA_BOTH_FORMS(std::optional<QString>, text)
LUMERA_BOTH_FORMS(std::optional<QString>, nonEmptyText)
LUMERA_BOTH_FORMS(std::optional<double>, jsonNumber)
LUMERA_BOTH_FORMS(std::optional<double>, optNumber)
LUMERA_BOTH_FORMS(double, number)
LUMERA_BOTH_FORMS(int64_t, integer)
LUMERA_BOTH_FORMS(std::optional<int64_t>, wholeNumber)
LUMERA_BOTH_FORMS(std::optional<bool>, optBoolean)
LUMERA_BOTH_FORMS(std::optional<QDateTime>, timestamp)
LUMERA_BOTH_FORMS(QDateTime, timestampOrNow)
#undef LUMERA_BOTH_FORMS

bool boolean(const QJsonValue &v, bool fallback)
{
    return booleanOf(v, fallback);
}

bool boolean(const Json::Value &v, bool fallback)
{
    return booleanOf(v, fallback);
}

std::optional<Json::Document> answerDocument(QByteArray body)
{
    std::optional<Json::Document> doc = Json::Document::parse(body);
    // The second parse runs only when the first gave no document, and only for the exception it
    // may throw; its result is dropped.
    if (!doc)
        (void)parseObject(body); // the reader's error, unless the body is a bare value
    // `body` goes here: given up by the caller, the bytes are the document's alone.
    return doc;
}

Json::Value member(Json::Value object, std::string_view key)
{
    // Runs through all members instead of stopping at the first match, so for {"a":1,"a":2} the
    // key "a" gives 2.
    Json::Value found;
    for (Json::Members m(object); m.next();)
        if (m.keyIs(key))
            found = m.value();
    return found;
}

QList<Json::Value> objects(const Json::Value &v)
{
    QList<Json::Value> out;
    for (Json::Elements e(v); e.next();) {
        // Entries already collected are dropped as well: [{},5] gives an empty list, which a
        // caller cannot tell from an empty array.
        if (!e.value().isObject())
            return {};
        out.append(e.value());
    }
    return out;
}

// Here an empty array and an unreadable one differ: [] gives an empty list, ["a",1] gives no
// value.
std::optional<QStringList> texts(const Json::Value &v)
{
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (Json::Elements e(v); e.next();) {
        if (!e.value().isString())
            return std::nullopt;
        out.append(e.value().toString());
    }
    return out;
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

// Only one level is unwrapped: "items" must itself be the array, and an object without it gives an
// empty list.
QList<QJsonObject> listOrItems(const QJsonValue &v)
{
    if (v.isArray())
        return objects(v);
    if (v.isObject())
        return objects(v.toObject(), "items");
    return {};
}

} // namespace Api::Read
