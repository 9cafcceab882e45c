/*
 * Picks a tick's reloads by divisibility: a long period at tick 15 gets both.
 */
#include "shell/RefreshSchedule.h"

TickPlan tickPlan(qint64 tick, SalesPeriod period)
{
    TickPlan plan;
    if (tick < 1)
        return plan;
    const bool shortPeriod = isShortPeriod(period);
    plan.stats = shortPeriod || tick % 5 == 0;
    plan.lists = tick % (shortPeriod ? 2 : 15) == 0;
    return plan;
}
