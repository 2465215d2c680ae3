// waitUntil, which every wait of the harness and the tests goes through: it looks until the
// condition holds, and at least once, even with no time left (Process::running() asks so).
#include "wait.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace harness;
using namespace std::chrono_literals;

namespace {

TEST(WaitUntil, LooksAgainUntilItHoldsAndNoMore)
{
    int looks = 0;
    EXPECT_TRUE(waitUntil(60s, 0ms, [&looks] { return ++looks == 3; }));
    EXPECT_EQ(looks, 3);
}

TEST(WaitUntil, LooksOnceWithNoTimeAndSaysWhatItSaw)
{
    int looks = 0;
    EXPECT_FALSE(waitUntil(0ms, 0ms, [&looks] { return ++looks > 1; }));
    EXPECT_EQ(looks, 1);
    looks = 0;
    EXPECT_TRUE(waitUntil(0ms, 0ms, [&looks] { return ++looks == 1; }));
    EXPECT_EQ(looks, 1);
}

} // namespace
