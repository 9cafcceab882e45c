/*
 * Converts chat excerpts and their messages between JSON and value structs, and hashes them. On
 * reading, a required member that is absent or null throws RecordJsonError with its key, while an
 * optional one stays empty. A new field has to go into the struct, both conversions and the hash,
 * or it gets lost on a round trip.
 */
#include "records/ChatPreview.h"

using Records::DateForm;
using Records::JsonReader;
using Records::JsonWriter;

namespace Models {

AdminChatPreviewMessage AdminChatPreviewMessage::fromJson(const QJsonObject &json, DateForm dates)
{
    const JsonReader r(json, dates);
    AdminChatPreviewMessage m;
    m.id = r.string("id");
    m.out = r.boolean("out");
    m.channel = r.string("channel");
    m.type = r.string("type");
    m.text = r.string("text");
    m.at = r.date("at");
    m.author = r.optString("author");
    m.authorSub = r.optString("authorSub");
    m.status = r.optString("status");
    return m;
}

QJsonObject AdminChatPreviewMessage::toJson(DateForm dates) const
{
    JsonWriter w(dates);
    w.put("id", id);
    w.put("out", out);
    w.put("channel", channel);
    w.put("type", type);
    w.put("text", text);
    w.put("at", at);
    w.put("author", author);
    w.put("authorSub", authorSub);
    w.put("status", status);
    return w.result();
}

AdminChatPreview AdminChatPreview::fromJson(const QJsonObject &json, DateForm dates)
{
    const JsonReader r(json, dates);
    AdminChatPreview p;
    // Taken as sent and not compared with the list's length: 120 beside five messages is a normal
    // record.
    p.total = r.integer("total");
    p.messages = r.records<AdminChatPreviewMessage>("messages");
    return p;
}

QJsonObject AdminChatPreview::toJson(DateForm dates) const
{
    JsonWriter w(dates);
    w.put("total", total);
    w.putRecords("messages", messages);
    return w.result();
}

size_t qHash(const AdminChatPreviewMessage &m, size_t seed)
{
    // Covers the same fields the defaulted operator== compares, so equal messages hash alike.
    return Records::hashFields(seed, m.id, m.out, m.channel, m.type, m.text, m.at, m.author, m.authorSub,
                               m.status);
}

size_t qHash(const AdminChatPreview &p, size_t seed)
{
    return Records::hashFields(seed, p.total, p.messages);
}

} // namespace Models
