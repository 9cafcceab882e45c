/*
 * Decodes the two JSON answers into records and rejects any answer that does not fit. Each decoder
 * parses the body into a root Obj, then walks down through reader functions, one per record type,
 * which fetch each field by name and type. Obj carries the path from the root along with the
 * object, so the exception names the exact field that was wrong. The first mismatch throws and
 * nothing partial is returned; unknown extra fields are ignored.
 */
#include "comms/CommsRecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

namespace Comms {

// Empty and absent parts are skipped together with their separator: device "A", no holder, no app
// and operator "B" give "A · B". With nothing filled in the result is empty, which the number card
// takes as not recorded.
QString CommsWhere::text() const
{
    QStringList parts;
    for (const QString &part : {device, holder, app.value_or(QString()), operatorName.value_or(QString())})
        if (!part.isEmpty())
            parts.append(part);
    return parts.join(QStringLiteral(" · "));
}

namespace {

// One object of the answer with the path that leads to it (for the error).
class Obj {
public:
    Obj(QJsonObject o, QString path) : m_o(std::move(o)), m_path(std::move(path)) {}

    // A missing key and null both fail here, since neither is a string; an empty string passes.
    QString str(const char *key) const
    {
        const QJsonValue v = value(key);
        if (!v.isString())
            fail(key);
        return v.toString();
    }
    // Missing and null both mean no value, but a value of another type is still an error rather
    // than being treated as absent.
    std::optional<QString> optStr(const char *key) const
    {
        const QJsonValue v = value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isString())
            fail(key);
        return v.toString();
    }
    // Needs a value: absent and null, which optInteger accepts, fail here instead of turning into
    // 0.
    qint64 integer(const char *key) const
    {
        const auto n = optInteger(key);
        if (!n)
            fail(key);
        return *n;
    }
    std::optional<qint64> optInteger(const char *key) const
    {
        const QJsonValue v = value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        return wholeOf(v, key);
    }
    bool boolean(const char *key) const
    {
        const QJsonValue v = value(key);
        if (!v.isBool())
            fail(key);
        return v.toBool();
    }
    // The child gets the longer path, so a bad field inside it is reported as, say,
    // "channel.totals.sent".
    Obj object(const char *key) const
    {
        const QJsonValue v = value(key);
        if (!v.isObject())
            fail(key);
        return Obj(v.toObject(), sub(key));
    }
    std::optional<Obj> optObject(const char *key) const
    {
        const QJsonValue v = value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isObject())
            fail(key);
        return Obj(v.toObject(), sub(key));
    }
    // Applies the reader to each element in order. One bad element fails the whole list, so no
    // entry is dropped silently; an empty array gives an empty list.
    template<typename T>
    QList<T> list(const char *key, T (*read)(const Obj &)) const
    {
        const QJsonValue v = value(key);
        if (!v.isArray())
            fail(key);
        const QJsonArray arr = v.toArray();
        QList<T> out;
        out.reserve(arr.size());
        for (qsizetype i = 0; i < arr.size(); ++i) {
            // The index goes into the path, counted from zero: the third number of the first
            // channel reads "channels[0].numbers[2]".
            const QString path = QStringLiteral("%1[%2]").arg(sub(key)).arg(i);
            if (!arr.at(i).isObject())
                throw DecodeError(path);
            out.append(read(Obj(arr.at(i).toObject(), path)));
        }
        return out;
    }
    // An element that is not a string fails under the list's own name, without its index.
    QStringList strings(const char *key) const
    {
        const QJsonValue v = value(key);
        if (!v.isArray())
            fail(key);
        QStringList out;
        for (const QJsonValue &e : v.toArray()) {
            if (!e.isString())
                fail(key);
            out.append(e.toString());
        }
        return out;
    }
    // Reads an object with free key names, where each value must be a whole number. An error names
    // the object, not the entry, and the QMap orders the result by key.
    QMap<QString, qint64> counts(const char *key) const
    {
        const QJsonValue v = value(key);
        if (!v.isObject())
            fail(key);
        QMap<QString, qint64> out;
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            out.insert(it.key(), wholeOf(it.value(), key));
        return out;
    }

private:
    QJsonValue value(const char *key) const { return m_o.value(QLatin1String(key)); }
    // The root has an empty path, so its fields get no leading dot.
    QString sub(const char *key) const
    {
        return m_path.isEmpty() ? QString::fromLatin1(key) : m_path + QLatin1Char('.') + QLatin1String(key);
    }
    // Callers rely on this not returning: integer, for one, dereferences its optional right after
    // the check.
    [[noreturn]] void fail(const char *key) const { throw DecodeError(sub(key)); }
    // Whole numbers only (3 and 3.0; not 3.5, not true, not "3"), within 64 bits.
    qint64 wholeOf(const QJsonValue &v, const char *key) const
    {
        if (!v.isDouble())
            fail(key);
        const double d = v.toDouble();
        // The upper bound is 2^63, one more than the largest qint64, and so is excluded with >=,
        // while the lower bound -2^63 is itself valid. The range test must come before the cast,
        // which is undefined for values outside it.
        if (!std::isfinite(d) || std::trunc(d) != d || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            fail(key);
        return static_cast<qint64>(d);
    }

    QJsonObject m_o;
    QString m_path;
};

// Filled by position, so the order here must match the fields of CommsPeriod; as all four are
// strings, a swap would still compile.
CommsPeriod period(const Obj &o)
{
    return {o.str("key"), o.str("label"), o.str("word"), o.str("short")};
}

CommsTotals totals(const Obj &o)
{
    CommsTotals t;
    t.units = o.integer("units");
    t.working = o.integer("working");
    t.sent = o.integer("sent");
    t.automated = o.integer("automated");
    t.manual = o.integer("manual");
    t.inbound = o.integer("inbound");
    t.failed = o.integer("failed");
    t.queued = o.integer("queued");
    return t;
}

CommsWhere where(const Obj &o)
{
    // Device and holder must be present but may be empty strings; app and operator may be left
    // out.
    return {o.str("device"), o.str("holder"), o.optStr("app"), o.optStr("operator")};
}

// Assigns by field name, so the order only decides which error is reported first. Times stay as
// the text received; nothing here parses them.
CommsNumber number(const Obj &o)
{
    CommsNumber n;
    n.id = o.str("id");
    n.code = o.str("code");
    n.name = o.str("name");
    n.phone = o.optStr("phone");
    n.connected = o.boolean("connected");
    n.level = o.str("level");
    n.headline = o.str("headline");
    n.detail = o.optStr("detail");
    n.sent = o.integer("sent");
    n.inbound = o.integer("inbound");
    n.nyufa = o.integer("nyufa");
    n.tarvel = o.integer("tarvel");
    n.manual = o.integer("manual");
    n.failed = o.integer("failed");
    // Optional here but required in the totals: an absent count stays distinct from zero.
    n.queued = o.optInteger("queued");
    n.lastOutAt = o.optStr("lastOutAt");
    n.lastInAt = o.optStr("lastInAt");
    n.lastDeliveredAt = o.optStr("lastDeliveredAt");
    n.lastConnectedAt = o.optStr("lastConnectedAt");
    n.reconnectsToday = o.optInteger("reconnectsToday");
    n.reconnectsYesterday = o.optInteger("reconnectsYesterday");
    n.lastReconnectAt = o.optStr("lastReconnectAt");
    // Without this object whereInfo stays empty, and the number is still accepted.
    if (auto w = o.optObject("where"))
        n.whereInfo = where(*w);
    return n;
}

CommsChannel channel(const Obj &o)
{
    CommsChannel c;
    c.key = o.str("key");
    c.label = o.str("label");
    c.level = o.str("level");
    c.headline = o.str("headline");
    c.note = o.optStr("note");
    c.numbers = o.list<CommsNumber>("numbers", &number);
    // The totals are taken as sent and are not compared with the sum over the numbers.
    c.totals = totals(o.object("totals"));
    return c;
}

CommsSource source(const Obj &o)
{
    CommsSource s;
    s.key = o.str("key");
    s.label = o.str("label");
    s.what = o.str("what");
    s.route = o.str("route");
    s.level = o.str("level");
    s.status = o.str("status");
    s.state = o.str("state");
    s.sent = o.integer("sent");
    s.failed = o.integer("failed");
    // The channel keys are kept as they come and are not matched against the channels of the
    // answer.
    s.byChannel = o.counts("byChannel");
    s.lastAt = o.optStr("lastAt");
    s.queued = o.integer("queued");
    s.limits = o.strings("limits");
    s.link = o.optStr("link");
    s.word = o.str("word");
    return s;
}

// Also filled by position: only detail may be missing, and the link is required, unlike that of a
// source.
CommsRobot robot(const Obj &o)
{
    return {o.str("key"), o.str("name"), o.str("what"), o.str("level"), o.str("status"), o.optStr("detail"),
            o.str("link")};
}

CommsBucket bucket(const Obj &o)
{
    return {o.str("key"), o.integer("sent"), o.integer("inbound")};
}

CommsSender sender(const Obj &o)
{
    return {o.str("key"), o.str("label"), o.integer("n")};
}

// Only the fields read with optStr may be absent, so an entry without client or text still
// decodes, while one without a source fails the whole answer.
CommsHistory history(const Obj &o)
{
    CommsHistory h;
    h.id = o.str("id");
    h.at = o.str("at");
    h.integrationId = o.optStr("integrationId");
    h.contactId = o.optStr("contactId");
    h.status = o.str("status");
    h.type = o.str("type");
    h.text = o.optStr("text");
    h.sourceKey = o.str("sourceKey");
    h.sourceLabel = o.str("sourceLabel");
    h.clientId = o.optStr("clientId");
    h.clientName = o.optStr("clientName");
    h.toPhone = o.optStr("toPhone");
    return h;
}

CommsFailure failure(const Obj &o)
{
    return {o.str("id"), o.str("at"), o.optStr("error"), o.optStr("contactId"), o.optStr("clientId"),
            o.optStr("clientName")};
}

// Tells two failures apart: bytes that are not JSON give the parser's own message, while valid
// JSON with another top level, such as an array, gives a DecodeError for the whole answer.
Obj root(const QByteArray &body)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError)
        throw Lumera::JsonError::unreadable(err.errorString());
    if (!doc.isObject())
        throw DecodeError(QStringLiteral("(весь ответ)"));
    return Obj(doc.object(), QString());
}

} // namespace

CommsData decodeCommsData(const QByteArray &body)
{
    const Obj o = root(body);
    CommsData d;
    d.generatedAt = o.str("generatedAt");
    d.period = period(o.object("period"));
    // Kept as an Obj so that an error inside reads "status.level" rather than just "level".
    const Obj status = o.object("status");
    d.status = {status.str("level"), status.str("headline")};
    d.channels = o.list<CommsChannel>("channels", &channel);
    d.robots = o.list<CommsRobot>("robots", &robot);
    d.sources = o.list<CommsSource>("sources", &source);
    d.sourcesTotal = o.integer("sourcesTotal");
    return d;
}

CommsDetailData decodeCommsDetail(const QByteArray &body)
{
    const Obj o = root(body);
    CommsDetailData d;
    d.generatedAt = o.str("generatedAt");
    d.period = period(o.object("period"));
    d.channel = channel(o.object("channel"));
    // Present when the answer is about a single number; CommsCenterModel::selectNumber looks at it
    // to ignore further picks.
    if (auto n = o.optObject("number"))
        d.number = number(*n);
    const Obj chart = o.object("chart");
    d.chart.bucket = chart.str("bucket");
    d.chart.buckets = chart.list<CommsBucket>("buckets", &bucket);
    // The chart's totals have just two counts, so they are read directly and not through totals(),
    // which would demand its other fields as well.
    const Obj chartTotals = chart.object("totals");
    d.chart.totals = {chartTotals.integer("sent"), chartTotals.integer("inbound")};
    d.senders = o.list<CommsSender>("senders", &sender);
    d.history = o.list<CommsHistory>("history", &history);
    d.failures = o.list<CommsFailure>("failures", &failure);
    return d;
}

} // namespace Comms
