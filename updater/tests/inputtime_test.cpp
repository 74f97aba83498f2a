// Which input is older than the moment "weiter" became usable, by the X
// server's 32-bit millisecond times, also across their wrap.

#include "inputtime.h"

#include <gtest/gtest.h>

namespace {

TEST(StampedBefore, ComparesAcrossTheWrap)
{
    const struct
    {
        uint32_t stamp, since;
        bool before;
    } cases[] = {
        {5000, 9000, true},
        {8999, 9000, true},
        {9000, 9000, false},
        {9001, 9000, false},
        // Across the wrap: just before it is earlier than just after it.
        {0xFFFFFFF0u, 0x10u, true},
        {0xFFFFFFFFu, 1, true},
        {0x10u, 0xFFFFFFF0u, false},
        {1, 0xFFFFFFFFu, false},
        // Half the circle apart: the wrap makes it earlier, as the server
        // would count it.
        {0x80000000u, 0, true},
        {0x7FFFFFFFu, 0, false},
        // Synthetic input carries no time.
        {0, 9000, false},
        {0, 0xFFFFFFF0u, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.stamp << " against " << c.since);
        EXPECT_EQ(c.before, stampedBefore(c.stamp, c.since));
    }
}

} // namespace
