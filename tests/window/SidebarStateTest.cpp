// The sidebar's compact look follows the measured width with hysteresis.
#include "window/SidebarState.h"

#include <gtest/gtest.h>

using namespace Window;

// Feeds widths to a SidebarState and checks when it turns compact, which range it allows and when
// it shows the comments badge. The first width is judged by one limit; later ones change the look
// only on leaving a band, so the order of measurements matters.
TEST(SidebarState, FirstMeasurementDecidesByOneHundredThirty)
{
    struct Case {
        double width;
        bool compact;
    };
    for (const Case c : {Case{130, false}, Case{129.5, true}, Case{52, true}, Case{195, false}}) {
        SidebarState s;
        s.measured(c.width);
        EXPECT_EQ(s.compact, c.compact) << c.width;
        EXPECT_EQ(s.width, c.width);
    }
}

TEST(SidebarState, HysteresisBetween115And145)
{
    struct Step {
        double width;
        bool compact;
    };
    // Start compact, widen through the band, narrow back through it.
    const std::vector<Step> steps{{52, true},   {120, true},  {145, true},  {145.5, false},
                                  {130, false}, {115, false}, {114.9, true}, {140, true}};
    // One state goes through all steps: 145 is still compact and 145.5 is not, 115 is still wide
    // and 114.9 is not.
    SidebarState s;
    for (const Step &step : steps) {
        s.measured(step.width);
        EXPECT_EQ(s.compact, step.compact) << step.width;
    }
}

TEST(SidebarState, CollapseAndExpandForceTheRangeAndReportThePreference)
{
    SidebarState s;
    // The first argument asks to save the preference, the second says the inbox is shown.
    EXPECT_EQ(s.collapse(true, false), std::optional<bool>(true));
    EXPECT_EQ(s.sbMin, 52);
    EXPECT_EQ(s.sbMax, 52);
    // Only the upper limit is let go, from 52 back to 320.
    s.releaseCollapse();
    EXPECT_EQ(s.sbMax, 320);

    EXPECT_EQ(s.expand(true, false), std::optional<bool>(false));
    EXPECT_EQ(s.sbMin, 195);
    EXPECT_EQ(s.sbMax, 320);
    s.releaseExpand();
    EXPECT_EQ(s.sbMin, 52);

    // In the inbox, or without savePref, the width changes but nothing is stored.
    EXPECT_FALSE(s.collapse(true, true).has_value());
    EXPECT_FALSE(s.expand(false, false).has_value());
}

TEST(SidebarState, CommentsBadgeNeedsACountAndMoreThan84Points)
{
    SidebarState s;
    // Exactly 84 is not enough.
    s.measured(84);
    EXPECT_FALSE(s.showsCommentsBadge(3));
    s.measured(84.5);
    EXPECT_TRUE(s.showsCommentsBadge(3));
    EXPECT_FALSE(s.showsCommentsBadge(0));
    s.measured(52);
    EXPECT_FALSE(s.showsCommentsBadge(3));
}
