#pragma once

// One entry of the unpaid feed: a lead that has not paid, an open deal, a
// failed payment attempt, or an entry a payment has since closed.

#include "records/ChatPreview.h"
#include "records/Hashing.h"
#include "records/JsonForm.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace Models {

// Identified by id; equality and hashing still cover every field.
struct AdminUnpaidItem {
    QString id;
    QString source;
    std::optional<QString> number;
    QString clientName;
    std::optional<QString> clientId;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<double> amount;
    QString currency;
    std::optional<QString> product;
    double ltv = 0;
    bool isReturning = false;
    QString status;
    QDateTime createdAt;
    std::optional<QString> reason;
    std::optional<QString> reasonMessage;
    std::optional<QString> provider;
    std::optional<QString> channel;
    // Changeable on a copy from here on.
    std::optional<QString> recoveryInstance;
    std::optional<QDateTime> recoverySentAt;
    std::optional<QString> recoveryStatus;
    std::optional<QString> recoveryFailureReason;
    std::optional<QString> recoveryThreadId;
    std::optional<QString> ip;
    std::optional<QString> geoCity;
    std::optional<QString> geoCountry;
    std::optional<QString> deviceOs;
    std::optional<QString> deviceType;
    bool checkinEnteredApp = false;
    int64_t checkinBonusPoints = 0;
    bool checkinAccessGranted = false;
    bool checkinEmailSent = false;
    std::optional<QDateTime> checkinLoginAt;
    std::optional<QString> checkinLoginMethod;
    std::optional<QString> checkinDeviceType;
    std::optional<QString> checkinDeviceName;
    std::optional<QString> tarvelInstance;
    std::optional<QDateTime> tarvelSentAt;
    std::optional<QString> tarvelStatus;
    std::optional<QString> tarvelFailureReason;
    std::optional<QString> avatarUrl;
    std::optional<AdminChatPreview> chat;
    std::optional<QString> paidDealNumber;
    std::optional<double> paidAmount;
    std::optional<QString> paidCurrency;
    std::optional<QDateTime> paidAt;
    std::optional<QString> intentNumber;

    // "Зацепка", "Сделка", "Провал оплаты", "Оплачено" for "lead", "deal",
    // "payment_failed", "paid" (exact match); any other source unchanged.
    QString sourceLabel() const;

    static AdminUnpaidItem fromJson(const QJsonObject &json, Records::DateForm dates = Records::DateForm::Iso8601);
    QJsonObject toJson(Records::DateForm dates = Records::DateForm::Iso8601) const;

    bool operator==(const AdminUnpaidItem &) const = default;
};

size_t qHash(const AdminUnpaidItem &u, size_t seed = 0);

} // namespace Models
