/*
 * Pins the compact text of durations, such as 1.5ms or 1800s. duration_debug is called with a
 * nanosecond count or with seconds and nanoseconds apart, and debug is called with chrono
 * durations of several units, alone and inside an optional. Both routes must give the same style
 * of text.
 */
#include "platform/text/duration.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/text/debug.h"
#include "platform/text/debug_containers.h"

namespace platform::text {
namespace duration_test {
namespace {

using namespace std::chrono_literals;

TEST(DurationDebug, CompactForms) {
    const struct {
        std::chrono::nanoseconds value;
        const char* text;
    } cases[] = {
        {0ns, "0ns"},
        {1ns, "1ns"},
        {999ns, "999ns"},
        {1us, "1\u00b5s"},
        {1500ns, "1.5\u00b5s"},
        {1001ns, "1.001\u00b5s"},
        {999999ns, "999.999\u00b5s"},
        {1ms, "1ms"},
        {1500us, "1.5ms"},
        {1000001ns, "1.000001ms"},
        {250ms, "250ms"},
        {1s, "1s"},
        {2s, "2s"},
        {1500ms, "1.5s"},
        {1s + 1ns, "1.000000001s"},
        {59s + 999999999ns, "59.999999999s"},
        {1800s, "1800s"},
        {-250ms, "-250ms"},
        {std::chrono::nanoseconds(std::numeric_limits<std::int64_t>::min()), "-9223372036.854775808s"},
    };
    // The unit is the largest that the magnitude reaches, with seconds as the top one: 999999ns
    // stays at 999.999µs, 1000001ns moves up to 1.000001ms, and 1800s does not become minutes.
    // Trailing zeros of the fraction are dropped. The last row is the lowest 64-bit count, whose
    // magnitude has no positive counterpart in the same type.
    for (const auto& c : cases) {
        EXPECT_EQ(duration_debug(c.value), c.text);
    }
}

TEST(DurationDebug, SecondsAndNanosBeyondTheNanosecondRange) {
    EXPECT_EQ(duration_debug(std::numeric_limits<std::uint64_t>::max(), 999999999u), "18446744073709551615.999999999s");
    EXPECT_EQ(duration_debug(0, 250000000u), "250ms");
    // A nanosecond part of a second or more carries into the seconds.
    EXPECT_EQ(duration_debug(0, 1500000000u), "1.5s");
}

TEST(DurationDebug, ChronoDurationsOfAnyUnit) {
    EXPECT_EQ(debug(2s), "2s");
    EXPECT_EQ(debug(250ms), "250ms");
    EXPECT_EQ(debug(1min), "60s");
    EXPECT_EQ(debug(std::chrono::hours(-1)), "-3600s");
    EXPECT_EQ(debug(std::chrono::duration<double>(1.5)), "1.5s");
    // Multiplying these counts by 1e9 would overflow 64 bits, so seconds must reach the text
    // without passing through a nanosecond count.
    EXPECT_EQ(debug(std::chrono::seconds(std::numeric_limits<std::int64_t>::max())), "9223372036854775807s");
    EXPECT_EQ(debug(std::chrono::seconds(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808s");
    // As the retry-after of a rate-limit error shows it.
    EXPECT_EQ(debug(std::optional<std::chrono::seconds>(1800s)), "Some(1800s)");
    EXPECT_EQ(debug(std::optional<std::chrono::nanoseconds>(1500ms)), "Some(1.5s)");
}

}  // namespace
}  // namespace duration_test
}  // namespace platform::text
