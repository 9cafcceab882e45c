/*
 * Picks bar colours for funnel stages, finds the payments count and hashes both records. Stages
 * are recognised by their exact key, so the label can change freely, while "Visits" in place of
 * "visits" would turn grey.
 */
#include "records/Funnel.h"

namespace Models {

QColor FunnelStage::color() const
{
    if (key == QLatin1String("visits"))
        return QColor(96, 165, 250);
    if (key == QLatin1String("leads"))
        return QColor(124, 58, 237);
    if (key == QLatin1String("deals"))
        return QColor(184, 11, 168);
    if (key == QLatin1String("attempts"))
        return QColor(236, 72, 153);
    if (key == QLatin1String("payments"))
        return QColor(87, 191, 95);
    if (key == QLatin1String("lk"))
        return QColor(245, 158, 11);
    return QColor(142, 142, 147); // system grey
}

size_t qHash(const FunnelStage &s, size_t seed)
{
    return Records::hashFields(seed, s.key, s.label, s.value);
}

int64_t FunnelData::payments() const
{
    // Stops at the first match; repeated stages are not summed.
    for (const FunnelStage &s : stages)
        if (s.key == QLatin1String("payments"))
            return s.value;
    return 0;
}

size_t qHash(const FunnelData &d, size_t seed)
{
    // The list hash relies on the stage qHash above and depends on stage order, as equality does.
    return Records::hashFields(seed, d.stages, d.ltv);
}

} // namespace Models
