#pragma once

// The short chat excerpt shown beside a payment or an unpaid item.

#include "records/Hashing.h"
#include "records/JsonForm.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace Models {

// One message of an excerpt; identified by id.
struct AdminChatPreviewMessage {
    QString id;
    bool out = false; // sent by the school side
    QString channel;
    QString type;
    QString text;
    QDateTime at;
    std::optional<QString> author;
    std::optional<QString> authorSub;
    std::optional<QString> status;

    static AdminChatPreviewMessage fromJson(const QJsonObject &json,
                                            Records::DateForm dates = Records::DateForm::Iso8601);
    QJsonObject toJson(Records::DateForm dates = Records::DateForm::Iso8601) const;

    bool operator==(const AdminChatPreviewMessage &) const = default;
};

// The last messages of a client's chat; total counts the whole chat.
struct AdminChatPreview {
    int64_t total = 0;
    QList<AdminChatPreviewMessage> messages;

    static AdminChatPreview fromJson(const QJsonObject &json, Records::DateForm dates = Records::DateForm::Iso8601);
    QJsonObject toJson(Records::DateForm dates = Records::DateForm::Iso8601) const;

    bool operator==(const AdminChatPreview &) const = default;
};

size_t qHash(const AdminChatPreviewMessage &m, size_t seed = 0);
size_t qHash(const AdminChatPreview &p, size_t seed = 0);

} // namespace Models
