#pragma once

// The sidebar column's width rules: the compact (icons only) look follows the
// measured width with hysteresis, and the collapse and expand buttons force a
// width range for a moment.

#include <optional>

namespace Window {

class SidebarState {
public:
    static constexpr double kStripWidth = 52;     // icon strip; smallest width
    static constexpr double kIdealWidth = 195;    // ideal width; an expand forces at least this
    static constexpr double kMaxWidth = 320;
    static constexpr double kInitialWidth = 220;  // before the first measurement
    static constexpr double kStartCompactBelow = 130;
    static constexpr double kCompactBelow = 115;
    static constexpr double kExpandAbove = 145;
    static constexpr double kBadgeAbove = 84;
    static constexpr int kForcedWidthMs = 400;

    bool compact = false;
    double width = kInitialWidth;
    double sbMin = kStripWidth;
    double sbMax = kMaxWidth;

    // A new measured width of the column. The first measurement decides the
    // look by kStartCompactBelow; later ones switch only past 145 / below 115.
    void measured(double newWidth);
    bool hasMeasured() const { return m_measured; }

    // The comments row shows its unread count only above 84 points.
    bool showsCommentsBadge(long long unreadCount) const { return unreadCount > 0 && width > kBadgeAbove; }

    // Collapse: forces 52 points; the returned value, when present, is to be
    // stored as "macSidebarCompactPref". releaseCollapse() 0.4 s later.
    std::optional<bool> collapse(bool savePref, bool inboxShown);
    void releaseCollapse() { sbMax = kMaxWidth; }
    // Expand: forces at least 195 points; releaseExpand() 0.4 s later.
    std::optional<bool> expand(bool savePref, bool inboxShown);
    void releaseExpand() { sbMin = kStripWidth; }

private:
    bool m_measured = false;
};

} // namespace Window
