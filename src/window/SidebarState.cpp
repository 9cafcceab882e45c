/*
 * Keeps the compact flag and the allowed width range; collapse() and expand() change only the
 * range, and the flag follows at the next measurement.
 */
#include "window/SidebarState.h"

namespace Window {

void SidebarState::measured(double newWidth)
{
    width = newWidth;
    if (!m_measured) {
        m_measured = true;
        compact = newWidth < kStartCompactBelow;
        return;
    }
    // A width of 130 keeps the current look: it is neither above 145 nor below 115.
    if (compact && newWidth > kExpandAbove)
        compact = false;
    if (!compact && newWidth < kCompactBelow)
        compact = true;
}

std::optional<bool> SidebarState::collapse(bool savePref, bool inboxShown)
{
    sbMin = kStripWidth;
    sbMax = kStripWidth;
    if (savePref && !inboxShown)
        return true;
    return std::nullopt;
}

std::optional<bool> SidebarState::expand(bool savePref, bool inboxShown)
{
    sbMin = kIdealWidth;
    sbMax = kMaxWidth;
    if (savePref && !inboxShown)
        return false;
    return std::nullopt;
}

} // namespace Window
