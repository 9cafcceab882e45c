#pragma once

// A dialog of the staff inbox, its channel and the colours of its chip.

#include "records/Enum.h"
#include "records/Hashing.h"
#include "records/JsonForm.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

namespace Models {

// Identified, compared and written by its raw text (rawValue), which is also its id.
enum class AdminChatChannel {
    all,
    wa,
    tg,
    email,
    app,
    instagram,
    max,
};

// Every channel in declared order.
inline constexpr std::array<AdminChatChannel, 7> allChatChannels{
    AdminChatChannel::all,   AdminChatChannel::wa,        AdminChatChannel::tg,  AdminChatChannel::email,
    AdminChatChannel::app,   AdminChatChannel::instagram, AdminChatChannel::max,
};

QString rawValue(AdminChatChannel channel);
// The short title: "Все", "WA", "TG", "Email", "Чат на сайте", "IG", "MAX".
QString label(AdminChatChannel channel);
template<>
std::optional<AdminChatChannel> fromRaw<AdminChatChannel>(const QString &raw);
size_t qHash(AdminChatChannel channel, size_t seed = 0);

// The colour table of chip keys.
namespace AdminChatChipPalette {
// "#RRGGBB" of a chip key (exact, case-sensitive); "#B80BA8" for any key not in the table.
QString hex(const QString &key);
} // namespace AdminChatChipPalette

// Identified by id.
struct AdminChatThread {
    QString id;
    AdminChatChannel channel = AdminChatChannel::all;
    QString clientName;
    QString lastSnippet;
    int64_t unread = 0;
    QDateTime lastAt;
    int64_t agingHours = 0;
    std::optional<QString> lastInstanceLabel;
    std::optional<QStringList> tags;
    std::optional<QString> clientId;
    std::optional<QString> messengerName;
    std::optional<QString> avatarUrl;
    std::optional<QString> chip;
    std::optional<QString> chipLabel;

    // The sending account's key: chip when not empty, else derived from the
    // channel and (for WhatsApp and Telegram) the instance label.
    QString chipKey() const;
    QString chipColorHex() const;
    // chipLabel as stored when it has anything but white space, else chipKey().
    QString chipTitle() const;

    static AdminChatThread fromJson(const QJsonObject &json, Records::DateForm dates = Records::DateForm::Iso8601);
    static AdminChatThread fromJson(const Records::StreamReader &object);
    QJsonObject toJson(Records::DateForm dates = Records::DateForm::Iso8601) const;

    bool operator==(const AdminChatThread &) const = default;
};

size_t qHash(const AdminChatThread &t, size_t seed = 0);

} // namespace Models

// Qt values and optionals of them only: a long list grows by moving its bytes.
Q_DECLARE_TYPEINFO(Models::AdminChatThread, Q_RELOCATABLE_TYPE);
