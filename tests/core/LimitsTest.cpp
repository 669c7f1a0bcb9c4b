// SPDX-License-Identifier: GPL-2.0-or-later
#include "Limits.h"

#include <gtest/gtest.h>

using namespace pellarino;

// Checks WithinPixelLimit with sizes on both sides of the limit: an exact fit and an empty picture
// pass, one pixel or row too many and a negative side fail.
TEST(Limits, APictureWithinThePixelLimitIsAllowedAndNoDeclaredSizeOverflowsTheCheck)
{
    // Each pixel is counted as four bytes.
    const long long kMaxPixels = kMaxPictureBytes / 4;
    const struct {
        long long Width, Height;
        bool Allowed;
    } cases[] = {
        {4032, 3024, true},
        {kMaxPixels, 1, true},
        {kMaxPixels + 1, 1, false},
        {8192, 8192, true},
        {8192, 8193, false},
        {0, 0, true},
        {-1, 10, false},
        // Their product, times four, lies beyond a 64-bit integer.
        {1LL << 31, 1LL << 31, false},
        {1LL << 40, 1LL << 40, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithinPixelLimit(c.Width, c.Height), c.Allowed) << c.Width << " x " << c.Height;
}
