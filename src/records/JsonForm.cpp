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

std::optional<QDateTime> readDate(const QJsonValue &value, DateForm form)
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

QJsonValue JsonReader::present(const char *key) const
{
    const QJsonValue v = m_o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        throw RecordJsonError(QString::fromLatin1(key));
    return v;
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

QString JsonReader::string(const char *key) const
{
    const QJsonValue v = present(key);
    if (!v.isString())
        fail(key);
    return v.toString();
}

std::optional<QString> JsonReader::optString(const char *key) const
{
    const QJsonValue v = m_o.value(QLatin1String(key));
    if (absent(v))
        return std::nullopt;
    return string(key);
}

int64_t JsonReader::integer(const char *key) const
{
    const QJsonValue v = present(key);
    if (!v.isDouble())
        fail(key);
    // Large integers keep their exact value through QJsonValue's integer storage;
    // toDouble() of the largest ones rounds up to 2^63, which is out of range
    // as a double, so those are taken when the integer form agrees.
    const qint64 exact = v.toInteger(0);
    if (!Lumera::isWholeInt64(v.toDouble()) && (exact == 0 || static_cast<double>(exact) != v.toDouble()))
        fail(key);
    return v.toInteger();
}

std::optional<int64_t> JsonReader::optInteger(const char *key) const
{
    if (absent(m_o.value(QLatin1String(key))))
        return std::nullopt;
    return integer(key);
}

double JsonReader::number(const char *key) const
{
    const QJsonValue v = present(key);
    if (!v.isDouble())
        fail(key);
    return v.toDouble();
}

std::optional<double> JsonReader::optNumber(const char *key) const
{
    if (absent(m_o.value(QLatin1String(key))))
        return std::nullopt;
    return number(key);
}

bool JsonReader::boolean(const char *key) const
{
    const QJsonValue v = present(key);
    if (!v.isBool())
        fail(key);
    return v.toBool();
}

std::optional<bool> JsonReader::optBoolean(const char *key) const
{
    if (absent(m_o.value(QLatin1String(key))))
        return std::nullopt;
    return boolean(key);
}

QDateTime JsonReader::date(const char *key) const
{
    const auto d = readDate(present(key), m_dates);
    if (!d)
        fail(key);
    return *d;
}

std::optional<QDateTime> JsonReader::optDate(const char *key) const
{
    if (absent(m_o.value(QLatin1String(key))))
        return std::nullopt;
    return date(key);
}

QStringList JsonReader::strings(const char *key) const
{
    const QJsonValue v = present(key);
    if (!v.isArray())
        fail(key);
    QStringList out;
    for (const QJsonValue &e : v.toArray()) {
        if (!e.isString())
            fail(key);
        out << e.toString();
    }
    return out;
}

std::optional<QStringList> JsonReader::optStrings(const char *key) const
{
    if (absent(m_o.value(QLatin1String(key))))
        return std::nullopt;
    return strings(key);
}

QJsonObject JsonReader::object(const char *key) const
{
    const QJsonValue v = present(key);
    if (!v.isObject())
        fail(key);
    return v.toObject();
}

std::optional<QJsonObject> JsonReader::optObject(const char *key) const
{
    if (absent(m_o.value(QLatin1String(key))))
        return std::nullopt;
    return object(key);
}

QJsonArray JsonReader::array(const char *key) const
{
    const QJsonValue v = present(key);
    if (!v.isArray())
        fail(key);
    return v.toArray();
}

std::optional<QJsonArray> JsonReader::optArray(const char *key) const
{
    if (absent(m_o.value(QLatin1String(key))))
        return std::nullopt;
    return array(key);
}

} // namespace Records
