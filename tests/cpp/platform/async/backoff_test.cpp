// The reconnection waits: doubling up to the cap, back to the first after a success, never zero or overflowing.

#include <gtest/gtest.h>

#include "platform/async/backoff.h"

namespace platform::async {
namespace backoff_test {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

TEST(Backoff, DoublesUpToTheCapAndResets) {
    Backoff backoff(1s, 60s);
    std::vector<nanoseconds> waits;
    for (int i = 0; i < 8; ++i) waits.push_back(backoff.next_wait());
    EXPECT_EQ(waits, (std::vector<nanoseconds>{1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s}));
    backoff.reset();
    EXPECT_EQ(backoff.next_wait(), 1s);
    EXPECT_EQ(backoff.current(), 2s);
}

TEST(Backoff, SaturatesAndNeverWaitsZero) {
    Backoff huge(nanoseconds::max() / 3, nanoseconds::max());
    for (int i = 0; i < 4; ++i) EXPECT_GT(huge.next_wait(), 0ns);
    EXPECT_EQ(huge.current(), nanoseconds::max());

    Backoff zero(0ns, 0ns);
    EXPECT_EQ(zero.next_wait(), 1ms);
    EXPECT_EQ(zero.next_wait(), 1ms);  // the cap is raised to the first wait

    Backoff inverted(10ms, 1ms);
    EXPECT_EQ(inverted.next_wait(), 10ms);
    EXPECT_EQ(inverted.next_wait(), 10ms);
}

}  // namespace
}  // namespace backoff_test
}  // namespace platform::async
