#pragma once

// The landing funnel of a short period: its stages and the lifetime value.

#include "records/Hashing.h"

#include <QColor>
#include <QList>
#include <QString>
#include <cstdint>

namespace Models {

// One stage of the funnel; identified by key.
struct FunnelStage {
    QString key;   // "visits", "leads", "deals", "attempts", "payments", "lk"
    QString label; // the Russian title shown on the bar
    int64_t value = 0;

    // The bar colour of the key; the system grey for a key outside the table.
    QColor color() const;

    friend bool operator==(const FunnelStage &, const FunnelStage &) = default;
};

size_t qHash(const FunnelStage &s, size_t seed = 0);

struct FunnelData {
    QList<FunnelStage> stages; // in display order
    double ltv = 0;            // lifetime value sent with the funnel

    // The value of the first "payments" stage; 0 when there is none.
    int64_t payments() const;

    friend bool operator==(const FunnelData &, const FunnelData &) = default;
};

size_t qHash(const FunnelData &d, size_t seed = 0);

} // namespace Models
