/*
 * Checks the clock readers against each other and the system clock, and the conversion of epoch
 * milliseconds at its range limits. The clock tests read real time and so compare bounds; the
 * conversion test uses fixed inputs.
 */
#include "zq_core/utils/time.h"

#include <chrono>
#include <limits>

#include <gtest/gtest.h>

namespace zq_core::utils {
namespace time_test {
namespace {

constexpr std::int64_t march_29_2024_millis = 1711670400000;  // 2024-03-29T00:00:00Z

TEST(TimeNow, UnitsAgreeWithEachOtherAndTheClock) {
    const auto before =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Read from the coarsest unit to the finest: each later reading is then equal or larger while
    // the clock moves forward, so the inequalities below hold even when a second ends between two
    // calls.
    const std::uint64_t secs = now_secs();
    const std::uint64_t millis = now_millis();
    const std::int64_t nanos = now_nanos();
    EXPECT_GE(millis, static_cast<std::uint64_t>(before));
    EXPECT_LE(secs, millis / 1000);
    EXPECT_LE(millis, static_cast<std::uint64_t>(nanos / 1'000'000));
    EXPECT_LT(static_cast<std::uint64_t>(nanos / 1'000'000) - millis, 1000U);
}

TEST(TimeNow, Rfc3339MillisHasThreeFractionDigitsAndZ) {
    const std::string text = now_rfc3339_millis();
    // 10 date characters, T, 8 time characters, a dot, 3 digits and Z make 24, which puts the dot
    // at index 19.
    ASSERT_EQ(text.size(), 24U) << text;
    EXPECT_EQ(text[4], '-');
    EXPECT_EQ(text[10], 'T');
    EXPECT_EQ(text[19], '.');
    EXPECT_EQ(text.back(), 'Z');
    const auto parsed = platform::text::parse_rfc3339(text);
    ASSERT_TRUE(parsed.has_value());
    const auto diff = std::chrono::system_clock::now() - *parsed;
    EXPECT_LT(std::chrono::abs(diff), std::chrono::seconds(5));
}

TEST(DatetimeFromMillis, EpochNegativeAndRange) {
    EXPECT_EQ(platform::text::format_rfc3339(*datetime_from_millis(0)), "1970-01-01T00:00:00Z");
    EXPECT_EQ(platform::text::format_rfc3339(*datetime_from_millis(-1)), "1969-12-31T23:59:59.999Z");
    EXPECT_EQ(platform::text::format_rfc3339(*datetime_from_millis(march_29_2024_millis + 45)),
              "2024-03-29T00:00:00.045Z");
    // A signed 64-bit nanosecond count ends at 9223372036854775807, so this is the last whole
    // millisecond that fits.
    EXPECT_TRUE(datetime_from_millis(9'223'372'036'854).has_value());
    EXPECT_FALSE(datetime_from_millis(9'223'372'036'855).has_value());
    EXPECT_FALSE(datetime_from_millis(std::numeric_limits<std::int64_t>::min()).has_value());
}

}  // namespace
}  // namespace time_test
}  // namespace zq_core::utils
