#pragma once

// One client of the CRM as the client list shows it.

#include "records/Hashing.h"
#include "records/JsonForm.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace Models {

// Identified by id. The last five fields may be changed on a holder's copy.
struct AdminClient {
    QString id;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<double> ltv; // lifetime value, roubles
    std::optional<QDateTime> createdAt;
    std::optional<int64_t> coursesCount;
    std::optional<QString> unick;
    std::optional<QString> avatarUrl;
    std::optional<QStringList> tags;
    std::optional<QString> customerStatus;

    // First and last name joined by a space (empty ones dropped, nothing
    // trimmed), else the phone, else the e-mail, else "Клиент".
    QString displayName() const;
    // Phone and e-mail (non-empty ones) joined by " · "; possibly empty.
    QString subtitle() const;
    // Whole roubles with "₽"; absent unless ltv > 0.
    std::optional<QString> ltvFormatted() const;

    static AdminClient fromJson(const QJsonObject &json, Records::DateForm dates = Records::DateForm::Iso8601);
    static AdminClient fromJson(const Records::StreamReader &object);
    QJsonObject toJson(Records::DateForm dates = Records::DateForm::Iso8601) const;

    bool operator==(const AdminClient &) const = default;
};

size_t qHash(const AdminClient &c, size_t seed = 0);

} // namespace Models

// Qt values and optionals of them only: a long list grows by moving its bytes.
Q_DECLARE_TYPEINFO(Models::AdminClient, Q_RELOCATABLE_TYPE);
