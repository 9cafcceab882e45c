#pragma once

// One received payment of the sales feed.

#include "records/ChatPreview.h"
#include "records/Hashing.h"
#include "records/JsonForm.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace Models {

// Identified by id.
struct AdminPayment {
    QString id;
    double amount = 0; // roubles (the rouble equivalent for another currency)
    QString currency;
    double originalAmount = 0; // in currency
    QDateTime createdAt;
    QString status;
    std::optional<QString> provider;
    std::optional<QString> clientId;
    QString clientName;
    std::optional<QString> clientPhone;
    std::optional<QString> clientEmail;
    std::optional<QString> courseTitle;
    bool isNewClient = false;
    double ltv = 0;
    std::optional<QString> tgBook;
    double price = 0;
    double bonusAmount = 0;
    double depositAmount = 0;
    int64_t paymentCount = 0;
    std::optional<QString> avatarUrl;
    std::optional<AdminChatPreview> chat;

    // "₽", "$" or "€" for RUB, USD, EUR in any letter case; else currency as stored.
    QString currencySymbol() const;
    // amount when currency is exactly "RUB", else originalAmount; whole number, U+00A0, symbol.
    QString amountFormatted() const;
    // "≈ " and amount in roubles, for a currency other than exactly "RUB" with amount > 0.
    std::optional<QString> amountRubConverted() const;
    // status, lower-cased, is "paid" or "confirmed".
    bool isSuccess() const;

    // Reading fills price, bonusAmount, depositAmount (0) and paymentCount (1)
    // when they are missing or null.
    static AdminPayment fromJson(const QJsonObject &json, Records::DateForm dates = Records::DateForm::Iso8601);
    QJsonObject toJson(Records::DateForm dates = Records::DateForm::Iso8601) const;

    bool operator==(const AdminPayment &) const = default;
};

size_t qHash(const AdminPayment &p, size_t seed = 0);

} // namespace Models

// Qt values and optionals of them only: a long list grows by moving its bytes.
Q_DECLARE_TYPEINFO(Models::AdminPayment, Q_RELOCATABLE_TYPE);
