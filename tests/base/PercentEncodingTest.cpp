/*
 * Checks the two percent-encodings side by side, since a path segment and a query value reserve
 * different characters.
 */
#include "base/PercentEncoding.h"

#include <gtest/gtest.h>

TEST(PercentEncoding, PathSegmentsAndQueryValues)
{
    struct Case { QString in; QString segment; QString query; };
    // Only the segment form escapes a slash, which would split the path; only the query form
    // escapes &, = and +, which carry meaning between query values.
    const Case cases[] = {
        {QStringLiteral("a/b c"), QStringLiteral("a%2Fb%20c"), QStringLiteral("a/b%20c")},
        {QStringLiteral("x&y=z+1"), QStringLiteral("x&y=z+1"), QStringLiteral("x%26y%3Dz%2B1")},
        {QStringLiteral("#x?%"), QStringLiteral("%23x%3F%25"), QStringLiteral("%23x%3F%25")},
        {QStringLiteral("ext:wa:7999@c.us"), QStringLiteral("ext:wa:7999@c.us"), QStringLiteral("ext:wa:7999@c.us")},
        {QStringLiteral("ё"), QStringLiteral("%D1%91"), QStringLiteral("%D1%91")},
        {QStringLiteral("-._~!$'()*,;"), QStringLiteral("-._~!$'()*,;"), QStringLiteral("-._~!$'()*,;")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(Lumera::encodePathSegment(c.in), c.segment);
        EXPECT_EQ(Lumera::encodeQueryComponent(c.in), c.query);
    }
}
