// The exchange's clock against this machine's, measured from answers that tell when they were made: each answer
// bounds the skew by its request's round trip, the bounds tighten with every answer, and a skew beyond half a second
// is said once.

#include "zq_core/client/rest/exchange_clock.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/log/capture_sink.h"

namespace zq_core::client::rest {
namespace exchange_clock_test {
namespace {

using namespace std::chrono_literals;
using platform::log::Level;
using platform::log::ScopedCapture;
using UtcTime = platform::text::UtcTime;

UtcTime at(std::chrono::milliseconds ms) { return UtcTime{ms}; }

TEST(ExchangeClock, AMomentOfThisMachineIsReadOnTheExchangesClockWithinWhatItsAnswersMeasured) {
    ScopedCapture capture;
    ExchangeClock clock("bybit-linear");
    // Nothing measured: the machine's own clock.
    EXPECT_EQ(clock.bounds(), std::nullopt);
    EXPECT_EQ(clock.earliest(at(5000ms)), at(5000ms));
    // Bybit's clock 800 ms behind: an answer stamped 10'200 to a request sent at 11'000 that arrived at 11'010.
    clock.observe(at(11'000ms), at(11'010ms), at(10'200ms));
    EXPECT_EQ(clock.bounds(), (ExchangeClock::Bounds{-810ms, -799ms}));
    // A quicker round trip tightens them; a slower one changes nothing.
    clock.observe(at(12'000ms), at(12'002ms), at(11'201ms));
    clock.observe(at(13'000ms), at(13'100ms), at(12'250ms));
    EXPECT_EQ(clock.bounds(), (ExchangeClock::Bounds{-801ms, -799ms}));
    EXPECT_EQ(clock.earliest(at(20'000ms)), at(19'199ms));
    EXPECT_EQ(clock.latest(at(20'000ms)), at(19'201ms));
    // Said once, at WARNING, with the least skew measured.
    EXPECT_EQ(capture->count({.level = Level::Warn,
                              .contains = "The clock of bybit-linear is at least 799ms behind this machine's"}),
              1u)
        << capture->report();
    // This machine's clock set meanwhile: bounds that contradict the earlier ones start again from the answer.
    clock.observe(at(30'000ms), at(30'002ms), at(30'000ms));
    EXPECT_EQ(clock.bounds(), (ExchangeClock::Bounds{-2ms, 1ms}));
    EXPECT_EQ(capture->count({.level = Level::Warn}), 1u) << capture->report();
}

}  // namespace
}  // namespace exchange_clock_test
}  // namespace zq_core::client::rest
