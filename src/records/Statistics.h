#pragma once

// Statistics snapshots and the day's sales.

#include "records/Hashing.h"
#include "records/JsonForm.h"

#include <QDateTime>
#include <QJsonObject>
#include <cstdint>

namespace Models {

// Amounts and counts of four periods; no identity.
struct AdminStatsSnapshot {
    double todayAmount = 0;
    int64_t todayCount = 0;
    double yesterdayAmount = 0;
    int64_t yesterdayCount = 0;
    double monthAmount = 0;
    int64_t monthCount = 0;
    double quarterAmount = 0;
    int64_t quarterCount = 0;

    static AdminStatsSnapshot fromJson(const QJsonObject &json, Records::DateForm dates = Records::DateForm::Iso8601);
    QJsonObject toJson(Records::DateForm dates = Records::DateForm::Iso8601) const;

    bool operator==(const AdminStatsSnapshot &) const = default;
};

// Today's sales in roubles with yesterday's for comparison; no identity.
struct SalesToday {
    double amountRub = 0;
    int64_t paymentCount = 0;
    int64_t refundCount = 0;
    double yesterdayAmountRub = 0;
    int64_t yesterdayPaymentCount = 0;
    QDateTime updatedAt;

    static SalesToday fromJson(const QJsonObject &json, Records::DateForm dates = Records::DateForm::Iso8601);
    QJsonObject toJson(Records::DateForm dates = Records::DateForm::Iso8601) const;

    bool operator==(const SalesToday &) const = default;
};

size_t qHash(const AdminStatsSnapshot &s, size_t seed = 0);
size_t qHash(const SalesToday &s, size_t seed = 0);

} // namespace Models
