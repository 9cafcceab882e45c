/*
 * Maps inbox dialogs to and from JSON and works out the key, colour and title of the chip drawn
 * for them. Both fromJson overloads feed one template, so the parsed object and the streamed one
 * follow the same field rules. A channel travels as its raw text, which reading, writing and
 * hashing share. For display, chipKey() picks a key from the stored chip or the channel,
 * chipColorHex() looks that key up in the palette, and chipTitle() falls back to it when there is
 * no usable label.
 */
#include "records/ChatThread.h"

using Records::DateForm;
using Records::JsonReader;
using Records::JsonWriter;

namespace Models {

// These texts are the JSON form of a channel: changing one breaks the reading of records already
// written with it. The switch has no default, so a compiler can warn when a new case is left out.
QString rawValue(AdminChatChannel channel)
{
    switch (channel) {
    case AdminChatChannel::all:
        return QStringLiteral("all");
    case AdminChatChannel::wa:
        return QStringLiteral("wa");
    case AdminChatChannel::tg:
        return QStringLiteral("tg");
    case AdminChatChannel::email:
        return QStringLiteral("email");
    case AdminChatChannel::app:
        return QStringLiteral("app");
    case AdminChatChannel::instagram:
        return QStringLiteral("instagram");
    case AdminChatChannel::max:
        return QStringLiteral("max");
    }
    // Reached only by a value outside the enumeration.
    return QString();
}

QString label(AdminChatChannel channel)
{
    switch (channel) {
    case AdminChatChannel::all:
        return QStringLiteral("Все");
    case AdminChatChannel::wa:
        return QStringLiteral("WA");
    case AdminChatChannel::tg:
        return QStringLiteral("TG");
    case AdminChatChannel::email:
        return QStringLiteral("Email");
    case AdminChatChannel::app:
        return QStringLiteral("Чат на сайте");
    case AdminChatChannel::instagram:
        return QStringLiteral("IG");
    case AdminChatChannel::max:
        return QStringLiteral("MAX");
    }
    return QString();
}

template<>
std::optional<AdminChatChannel> fromRaw<AdminChatChannel>(const QString &raw)
{
    // Searches allChatChannels and not the enumeration itself, so a case left out of that array
    // could be written by rawValue() but never read back.
    for (AdminChatChannel c : allChatChannels) {
        if (rawValue(c) == raw)
            return c;
    }
    return std::nullopt;
}

size_t qHash(AdminChatChannel channel, size_t seed)
{
    return qHash(rawValue(channel), seed);
}

namespace AdminChatChipPalette {
QString hex(const QString &key)
{
    static const struct {
        QLatin1String key;
        QLatin1String colour;
    } table[] = {
        {QLatin1String("w1"), QLatin1String("#25D366")},   {QLatin1String("w2"), QLatin1String("#F59E0B")},
        {QLatin1String("w3"), QLatin1String("#14B8A6")},   {QLatin1String("t1"), QLatin1String("#0088CC")},
        {QLatin1String("t2"), QLatin1String("#EC4899")},   {QLatin1String("m1"), QLatin1String("#4A90D9")},
        {QLatin1String("e1"), QLatin1String("#7C3AED")},   {QLatin1String("ms"), QLatin1String("#3D008B")},
        {QLatin1String("n1"), QLatin1String("#64748B")},   {QLatin1String("live"), QLatin1String("#B80BA8")},
        {QLatin1String("ig"), QLatin1String("#833AB4")},   {QLatin1String("all"), QLatin1String("#825AAA")},
    };
    for (const auto &row : table) {
        if (key == row.key)
            return row.colour;
    }
    // The same colour as "live", so a key outside the table looks like a site chat chip.
    return QStringLiteral("#B80BA8");
}
} // namespace AdminChatChipPalette

QString AdminChatThread::chipKey() const
{
    // A stored chip wins without a check against the palette or the channel. Keys such as "ms" and
    // "n1" can only come from here, as the switch below does not produce them.
    if (chip && !chip->isEmpty())
        return *chip;
    // QString::toLower maps case without regard to the user's locale.
    const QString l = lastInstanceLabel.value_or(QString()).toLower();
    // An absent label has become an empty text by now, which matches none of the fragments below
    // and so gives "w1" or "t1".
    switch (channel) {
    case AdminChatChannel::all:
        return QStringLiteral("all");
    case AdminChatChannel::wa:
        // The label is in lower case, so the fragments must be too. "личн" is a word stem:
        // "Личный" and "личная" both give "w2". The number fragment needs its space, so "+7995"
        // does not match.
        if (l.contains(QStringLiteral("личн")) || l.contains(QLatin1String("edge"))
            || l.contains(QLatin1String("+7 995")))
            return QStringLiteral("w2");
        return QStringLiteral("w1");
    case AdminChatChannel::tg:
        return l.contains(QStringLiteral("личн")) ? QStringLiteral("t2") : QStringLiteral("t1");
    case AdminChatChannel::email:
        return QStringLiteral("e1");
    case AdminChatChannel::app:
        return QStringLiteral("live");
    case AdminChatChannel::instagram:
        return QStringLiteral("ig");
    case AdminChatChannel::max:
        return QStringLiteral("m1");
    }
    return QStringLiteral("all");
}

QString AdminChatThread::chipColorHex() const
{
    // For example, a Telegram dialog with neither chip nor label gives "t1" and so "#0088CC".
    return AdminChatChipPalette::hex(chipKey());
}

QString AdminChatThread::chipTitle() const
{
    // trimmed() drops Unicode white space and line breaks at both ends.
    if (chipLabel && !chipLabel->trimmed().isEmpty())
        return *chipLabel;
    return chipKey();
}

namespace {
// The one mapping of the record, over either form of the object.
template<typename Reader>
AdminChatThread readAdminChatThread(const Reader &r)
{
    AdminChatThread t;
    t.id = r.string("id");
    const auto channel = fromRaw<AdminChatChannel>(r.sharedString("channel"));
    // An unfamiliar channel rejects the whole record; it must not slip through as the struct's
    // default, all.
    if (!channel)
        throw Records::RecordJsonError(QStringLiteral("channel"));
    t.channel = *channel;
    t.clientName = r.string("clientName");
    t.lastSnippet = r.string("lastSnippet");
    t.unread = r.integer("unread");
    t.lastAt = r.date("lastAt");
    t.agingHours = r.integer("agingHours");
    // The sending account's texts and the tags recur from dialog to dialog.
    t.lastInstanceLabel = r.optSharedString("lastInstanceLabel");
    t.tags = r.optSharedStrings("tags");
    t.clientId = r.optString("clientId");
    t.messengerName = r.optSharedString("messengerName");
    t.avatarUrl = r.optString("avatarUrl");
    t.chip = r.optSharedString("chip");
    t.chipLabel = r.optSharedString("chipLabel");
    return t;
}
} // namespace

AdminChatThread AdminChatThread::fromJson(const QJsonObject &json, DateForm dates)
{
    return readAdminChatThread(Records::JsonReader(json, dates));
}

// Takes no date form, because the reader was already built with one.
AdminChatThread AdminChatThread::fromJson(const Records::StreamReader &object)
{
    return readAdminChatThread(object);
}

QJsonObject AdminChatThread::toJson(DateForm dates) const
{
    JsonWriter w(dates);
    w.put("id", id);
    w.put("channel", rawValue(channel));
    w.put("clientName", clientName);
    w.put("lastSnippet", lastSnippet);
    w.put("unread", unread);
    w.put("lastAt", lastAt);
    w.put("agingHours", agingHours);
    w.put("lastInstanceLabel", lastInstanceLabel);
    w.put("tags", tags);
    w.put("clientId", clientId);
    w.put("messengerName", messengerName);
    w.put("avatarUrl", avatarUrl);
    // Writes the stored chip fields, not the results of chipKey() and chipTitle(), so a derived
    // key does not turn into a stored one.
    w.put("chip", chip);
    w.put("chipLabel", chipLabel);
    return w.result();
}

size_t qHash(const AdminChatThread &t, size_t seed)
{
    // The channel enters through its own qHash, that is, by its raw text.
    return Records::hashFields(seed, t.id, t.channel, t.clientName, t.lastSnippet, t.unread, t.lastAt,
                               t.agingHours, t.lastInstanceLabel, t.tags, t.clientId, t.messengerName, t.avatarUrl,
                               t.chip, t.chipLabel);
}

} // namespace Models
