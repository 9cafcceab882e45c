/*
 * Maps timeline entries to and from JSON and gives their kinds a raw text and an icon name. The
 * raw text is the pivot: toJson() writes it, fromRaw() finds the kind by comparing it, and the
 * hash of a kind is the hash of that text. Reading is strict about id, kind, at and title, while
 * the remaining members may be absent or null.
 */
#include "records/ClientEvent.h"

#include <array>

using Records::DateForm;
using Records::JsonReader;
using Records::JsonWriter;

namespace Models {

namespace {
// The list fromRaw() searches, so a new kind must be added here as well as to the switches. Raise
// the size together with the entry: a size of 10 with nine entries would compile and fill the last
// place with paymentSuccess, the enumeration's zero value.
constexpr std::array<ClientEventKind, 9> kKinds{
    ClientEventKind::paymentSuccess, ClientEventKind::paymentFailed, ClientEventKind::paymentPending,
    ClientEventKind::dealCreated,    ClientEventKind::leadCreated,   ClientEventKind::messageIn,
    ClientEventKind::messageOut,     ClientEventKind::activity,      ClientEventKind::unknown,
};
} // namespace

// The texts are spelled out rather than taken from the case names, so renaming a case leaves the
// JSON unchanged as long as its text stays.
QString rawValue(ClientEventKind kind)
{
    switch (kind) {
    case ClientEventKind::paymentSuccess:
        return QStringLiteral("paymentSuccess");
    case ClientEventKind::paymentFailed:
        return QStringLiteral("paymentFailed");
    case ClientEventKind::paymentPending:
        return QStringLiteral("paymentPending");
    case ClientEventKind::dealCreated:
        return QStringLiteral("dealCreated");
    case ClientEventKind::leadCreated:
        return QStringLiteral("leadCreated");
    case ClientEventKind::messageIn:
        return QStringLiteral("messageIn");
    case ClientEventKind::messageOut:
        return QStringLiteral("messageOut");
    case ClientEventKind::activity:
        return QStringLiteral("activity");
    case ClientEventKind::unknown:
        return QStringLiteral("unknown");
    }
    // An empty text for a value outside the enumeration, where systemIcon() gives a drawable name
    // instead.
    return QString();
}

QString systemIcon(ClientEventKind kind)
{
    switch (kind) {
    case ClientEventKind::paymentSuccess:
        return QStringLiteral("checkmark.seal.fill");
    case ClientEventKind::paymentFailed:
        return QStringLiteral("xmark.octagon.fill");
    case ClientEventKind::paymentPending:
        return QStringLiteral("clock.fill");
    case ClientEventKind::dealCreated:
        return QStringLiteral("briefcase.fill");
    case ClientEventKind::leadCreated:
        return QStringLiteral("person.crop.circle.badge.plus");
    case ClientEventKind::messageIn:
        return QStringLiteral("bubble.left.fill");
    case ClientEventKind::messageOut:
        return QStringLiteral("bubble.right.fill");
    case ClientEventKind::activity:
        return QStringLiteral("person.text.rectangle");
    case ClientEventKind::unknown:
        return QStringLiteral("circle");
    }
    // The same icon as unknown, for a number that is no declared kind.
    return QStringLiteral("circle");
}

template<>
std::optional<ClientEventKind> fromRaw<ClientEventKind>(const QString &raw)
{
    // "unknown" is found like the other texts. "PaymentSuccess" finds nothing, because the
    // comparison is case-sensitive.
    for (ClientEventKind k : kKinds) {
        if (rawValue(k) == raw)
            return k;
    }
    return std::nullopt;
}

size_t qHash(ClientEventKind kind, size_t seed)
{
    return qHash(rawValue(kind), seed);
}

ClientEvent ClientEvent::fromJson(const QJsonObject &json, DateForm dates)
{
    const JsonReader r(json, dates);
    ClientEvent e;
    // Members are read in this order and the first bad one throws, so an entry lacking both id and
    // title is reported under "id".
    e.id = r.string("id");
    const auto kind = fromRaw<ClientEventKind>(r.string("kind"));
    // The struct's default of unknown is not used as a fallback: a kind such as "refund" rejects
    // the entry, and only the literal text "unknown" yields that case.
    if (!kind)
        throw Records::RecordJsonError(QStringLiteral("kind"));
    e.kind = *kind;
    e.at = r.date("at");
    e.title = r.string("title");
    e.subtitle = r.optString("subtitle");
    // An absent amount stays apart from an amount of 0, so callers can tell an event without money
    // from a zero sum.
    e.amount = r.optNumber("amount");
    e.currency = r.optString("currency");
    e.provider = r.optString("provider");
    e.channel = r.optString("channel");
    e.chatId = r.optString("chatId");
    e.dealId = r.optString("dealId");
    e.leadId = r.optString("leadId");
    e.paymentId = r.optString("paymentId");
    e.instanceLabel = r.optString("instanceLabel");
    e.threadId = r.optString("threadId");
    e.messageId = r.optString("messageId");
    return e;
}

QJsonObject ClientEvent::toJson(DateForm dates) const
{
    JsonWriter w(dates);
    w.put("id", id);
    // Must be the raw text, since fromJson() reads the kind back through fromRaw().
    w.put("kind", rawValue(kind));
    w.put("at", at);
    w.put("title", title);
    w.put("subtitle", subtitle);
    w.put("amount", amount);
    w.put("currency", currency);
    w.put("provider", provider);
    w.put("channel", channel);
    w.put("chatId", chatId);
    w.put("dealId", dealId);
    w.put("leadId", leadId);
    w.put("paymentId", paymentId);
    w.put("instanceLabel", instanceLabel);
    w.put("threadId", threadId);
    w.put("messageId", messageId);
    return w.result();
}

size_t qHash(const ClientEvent &e, size_t seed)
{
    // An absent optional field goes in as 0 and a present one as a mix of 1 and its own hash, so
    // that absent and empty texts differ.
    return Records::hashFields(seed, e.id, e.kind, e.at, e.title, e.subtitle, e.amount, e.currency, e.provider,
                               e.channel, e.chatId, e.dealId, e.leadId, e.paymentId, e.instanceLabel, e.threadId,
                               e.messageId);
}

} // namespace Models
