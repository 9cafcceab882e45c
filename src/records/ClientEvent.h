#pragma once

// One entry of a client's activity timeline.

#include "records/Enum.h"
#include "records/Hashing.h"
#include "records/JsonForm.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace Models {

// Mirrors the service's kind names; the raw text of a case is its name.
enum class ClientEventKind {
    paymentSuccess,
    paymentFailed,
    paymentPending,
    dealCreated,
    leadCreated,
    messageIn,
    messageOut,
    activity,
    unknown,
};

QString rawValue(ClientEventKind kind);
// The symbol name of the kind's icon ("checkmark.seal.fill", ..., "circle").
QString systemIcon(ClientEventKind kind);
// Exact match only: a text naming no case gives no kind, not unknown.
template<>
std::optional<ClientEventKind> fromRaw<ClientEventKind>(const QString &raw);
size_t qHash(ClientEventKind kind, size_t seed = 0);

// Identified by id.
struct ClientEvent {
    QString id;
    ClientEventKind kind = ClientEventKind::unknown;
    QDateTime at;
    QString title;
    std::optional<QString> subtitle;
    std::optional<double> amount;
    std::optional<QString> currency;
    std::optional<QString> provider;
    std::optional<QString> channel;
    std::optional<QString> chatId;
    std::optional<QString> dealId;
    std::optional<QString> leadId;
    std::optional<QString> paymentId;
    std::optional<QString> instanceLabel;
    std::optional<QString> threadId; // inbox dialog of a message event
    std::optional<QString> messageId;

    static ClientEvent fromJson(const QJsonObject &json, Records::DateForm dates = Records::DateForm::Iso8601);
    QJsonObject toJson(Records::DateForm dates = Records::DateForm::Iso8601) const;

    bool operator==(const ClientEvent &) const = default;
};

size_t qHash(const ClientEvent &e, size_t seed = 0);

} // namespace Models
