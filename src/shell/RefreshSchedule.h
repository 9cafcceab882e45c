#pragma once

// What each minute of the staff refresh loop does, as a function of the tick
// number (1 for the first tick, 60 seconds after the start) and the selected
// sales period.

#include "shell/SalesPeriods.h"

#include <QtGlobal>

inline constexpr int kRefreshIntervalMs = 60 * 1000;

struct TickPlan {
    // The messenger check and the lesson comments run at every tick.
    bool messengersAndComments = true;
    // Statistics, the forced payments reload and the launcher badge.
    bool stats = false;
    // Client list, unpaid items and the new-item pass.
    bool lists = false;
    friend bool operator==(const TickPlan &, const TickPlan &) = default;
};

// Short periods (today, yesterday, 7 days): statistics every tick, lists every
// 2nd; long periods: statistics every 5th tick, lists every 15th. Tick 0 or
// below plans nothing but the every-tick steps.
TickPlan tickPlan(qint64 tick, SalesPeriod period);
