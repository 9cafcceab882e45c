#include "records/JsonForm.h"

#include "base/Numbers.h"

namespace Records {

QJsonValue writeDate(const QDateTime &date, DateForm form)
{
    switch (form) {
    case DateForm::Iso8601:
        return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
    }
    return QJsonValue();
}

namespace {
template<typename V>
std::optional<QDateTime> readDateOf(const V &value, DateForm form)
{
    switch (form) {
    case DateForm::Iso8601: {
        if (!value.isString())
            return std::nullopt;
        const QString s = value.toString();
        // Strict: exactly yyyy-MM-ddTHH:mm:ssZ.
        if (s.size() != 20 || s[4] != QLatin1Char('-') || s[7] != QLatin1Char('-') || s[10] != QLatin1Char('T')
            || s[13] != QLatin1Char(':') || s[16] != QLatin1Char(':') || s[19] != QLatin1Char('Z'))
            return std::nullopt;
        // Built from the numbers in UTC directly: parsing through local time is
        // slow and loses wall-clock times that fall into a local DST gap.
        int parts[6];
        const int at[6] = {0, 5, 8, 11, 14, 17};
        const int len[6] = {4, 2, 2, 2, 2, 2};
        for (int i = 0; i < 6; ++i) {
            int v = 0;
            for (int k = 0; k < len[i]; ++k) {
                const QChar c = s[at[i] + k];
                if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                    return std::nullopt;
                v = v * 10 + (c.unicode() - '0');
            }
            parts[i] = v;
        }
        const QDate day(parts[0], parts[1], parts[2]);
        const QTime time(parts[3], parts[4], parts[5]);
        if (!day.isValid() || !time.isValid())
            return std::nullopt;
        return QDateTime(day, time, Qt::UTC);
    }
    }
    return std::nullopt;
}
} // namespace

std::optional<QDateTime> readDate(const QJsonValue &value, DateForm form)
{
    return readDateOf(value, form);
}

std::optional<QDateTime> readDate(const Json::Value &value, DateForm form)
{
    return readDateOf(value, form);
}

namespace {
bool absent(const QJsonValue &v)
{
    return v.isUndefined() || v.isNull();
}
[[noreturn]] void fail(const char *key)
{
    throw RecordJsonError(QString::fromLatin1(key));
}
} // namespace

// Each member is looked up once: the required readers take the value through
// present(), the optional ones through optional(), and both hand it to the
// same typed reader, which names the key when the type is wrong.

QJsonValue JsonReader::present(const char *key) const
{
    const QJsonValue v = m_o.value(QLatin1String(key));
    if (absent(v))
        fail(key);
    return v;
}

std::optional<QJsonValue> JsonReader::optional(const char *key) const
{
    QJsonValue v = m_o.value(QLatin1String(key));
    if (absent(v))
        return std::nullopt;
    return v;
}

// The value readers, written once for both forms of a value.
namespace {
template<typename V>
QString stringOf(const V &v, const char *key)
{
    if (!v.isString())
        fail(key);
    return v.toString();
}

template<typename V>
int64_t integerOf(const V &v, const char *key)
{
    if (!v.isDouble())
        fail(key);
    // Large integers keep their exact value through the integer form;
    // toDouble() of the largest ones rounds up to 2^63, which is out of range
    // as a double, so those are taken when the integer form agrees.
    const double d = v.toDouble();
    const qint64 exact = v.toInteger(0);
    if (!Lumera::isWholeInt64(d) && (exact == 0 || static_cast<double>(exact) != d))
        fail(key);
    return v.toInteger();
}

template<typename V>
double numberOf(const V &v, const char *key)
{
    if (!v.isDouble())
        fail(key);
    return v.toDouble();
}

template<typename V>
bool booleanOf(const V &v, const char *key)
{
    if (!v.isBool())
        fail(key);
    return v.toBool();
}

template<typename V>
QDateTime dateOf(const V &v, const char *key, DateForm form)
{
    auto d = readDate(v, form);
    if (!d)
        fail(key);
    return std::move(*d);
}

QStringList stringsOf(const QJsonValue &v, const char *key)
{
    if (!v.isArray())
        fail(key);
    const QJsonArray array = v.toArray();
    QStringList out;
    out.reserve(array.size());
    for (const QJsonValue &e : array)
        out << stringOf(e, key);
    return out;
}

QStringList stringsOf(const Json::Value &v, const char *key)
{
    if (!v.isArray())
        fail(key);
    QStringList out;
    for (Json::Elements e(v); e.next();)
        out << stringOf(e.value(), key);
    return out;
}
} // namespace

#define LUMERA_BOTH_FORMS(Type, name, Of)                                                           \
    Type JsonValues::name(const QJsonValue &v, const char *key) { return Of(v, key); }             \
    Type JsonValues::name(const Json::Value &v, const char *key) { return Of(v, key); }
LUMERA_BOTH_FORMS(QString, string, stringOf)
LUMERA_BOTH_FORMS(int64_t, integer, integerOf)
LUMERA_BOTH_FORMS(double, number, numberOf)
LUMERA_BOTH_FORMS(bool, boolean, booleanOf)
LUMERA_BOTH_FORMS(QStringList, strings, stringsOf)
#undef LUMERA_BOTH_FORMS

QString TextShare::text(const Json::Value &v, const char *key)
{
    std::string_view bytes;
    // A text written with escapes is decoded on its own (rare in a list's
    // labels and names).
    if (!v.plainText(&bytes))
        return stringOf(v, key);
    const QByteArrayView raw(bytes.data(), qsizetype(bytes.size()));
    const auto held = m_texts.constFind(raw);
    if (held != m_texts.constEnd())
        return *held;
    QString made = QString::fromUtf8(raw);
    m_texts.insert(raw, made);
    return made;
}

QStringList TextShare::texts(const Json::Value &v, const char *key)
{
    if (!v.isArray())
        fail(key);
    QStringList out;
    for (Json::Elements e(v); e.next();)
        out << text(e.value(), key);
    return out;
}

QDateTime JsonValues::date(const QJsonValue &v, const char *key, DateForm form)
{
    return dateOf(v, key, form);
}

QDateTime JsonValues::date(const Json::Value &v, const char *key, DateForm form)
{
    return dateOf(v, key, form);
}

QJsonObject JsonValues::object(const QJsonValue &v, const char *key)
{
    if (!v.isObject())
        fail(key);
    return v.toObject();
}

QJsonArray JsonValues::array(const QJsonValue &v, const char *key)
{
    if (!v.isArray())
        fail(key);
    return v.toArray();
}

StreamReader::StreamReader(Json::Value object, DateForm dates, TextShare *share)
    : MemberReaders(dates), m_share(share)
{
    Json::Members m(object);
    while (m.next())
        m_members.append({m.rawKey(), m.keyEscaped(), m.value()});
    m_end = m.end();
}

Json::Value StreamReader::find(const char *key) const
{
    const std::string_view name(key);
    // From the back: a repeated key reads as its last value.
    for (qsizetype i = m_members.size() - 1; i >= 0; --i) {
        const Member &m = m_members[i];
        if (m.escaped ? Json::keyText(m.key) == QLatin1String(key) : m.key == name)
            return m.value;
    }
    return Json::Value();
}

Json::Value StreamReader::present(const char *key) const
{
    const Json::Value v = find(key);
    if (v.isUndefined() || v.isNull())
        fail(key);
    return v;
}

std::optional<Json::Value> StreamReader::optional(const char *key) const
{
    const Json::Value v = find(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v;
}

} // namespace Records
