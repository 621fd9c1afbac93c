#include "zq_core/utils/precision.h"

#include <limits>

#include <gtest/gtest.h>

#include "platform/log/capture_sink.h"

namespace zq_core::utils {
namespace precision_test {
namespace {

using platform::log::Level;

TEST(TruncateToPrecision, CutsTowardZeroInDecimal) {
    struct Case {
        double value;
        std::uint32_t precision;
        double expected;
    };
    const Case cases[] = {
        {0.29, 2, 0.29},  // a float computation gives 0.28
        {1.239, 2, 1.23},
        {-1.239, 2, -1.23},
        {2.675, 2, 2.67},
        {-0.015, 2, -0.01},
        {5.0, 0, 5.0},
        {123.456, 0, 123.0},
        {0.0001234, 3, 0.0},
        {0.1234567891234, 9, 0.123456789},
        {0.1 + 0.2, 1, 0.3},
        // precisions of 10 and more, and whole numbers near the top of the range, need no wider factor
        {0.123456789012345, 12, 0.123456789012},
        {1.5, 40, 1.5},
        {79228162514264328797450928128.0, 9, 79228162514264328797450928128.0},
    };
    for (const auto& c : cases) {
        const auto r = truncate_to_precision(c.value, c.precision);
        ASSERT_TRUE(r.has_value()) << c.value;
        EXPECT_EQ(*r, c.expected) << c.value << " to " << c.precision;
    }
}

TEST(GetPrecision, CountsDecimalPlacesOfTheStep) {
    struct Case {
        double step;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {0.0, 0},    {-0.0, 0}, {0.01, 2},      {0.5, 1}, {0.00025, 5}, {1.0, 0}, {10.0, 0},  {100.0, 0},  {2.5, 1},
        {-0.001, 3}, {0.07, 2}, {0.1 + 0.2, 1}, {0.1, 1}, {1e-8, 8},    {5.0, 0}, {556.8, 1}, {1e-28, 28}, {1e20, 0},
    };
    for (const auto& c : cases) {
        const auto r = get_precision(c.step);
        ASSERT_TRUE(r.has_value()) << c.step;
        EXPECT_EQ(*r, c.expected) << c.step;
    }
}

TEST(Precision, FloatsWithoutDecimalFormFailAndLog) {
    platform::log::ScopedCapture capture;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    EXPECT_EQ(truncate_to_precision(nan, 2).error().message(), "Failed to convert NaN into Decimal");
    EXPECT_EQ(truncate_to_precision(-inf, 2).error().message(), "Failed to convert -inf into Decimal");
    EXPECT_FALSE(truncate_to_precision(1e30, 2).has_value());
    EXPECT_EQ(get_precision(inf).error().message(), "Failed to convert inf into Decimal");
    // below the smallest decimal unit: no digit to count, and no endless loop
    EXPECT_FALSE(get_precision(1e-30).has_value());
    EXPECT_FALSE(get_precision(std::numeric_limits<double>::denorm_min()).has_value());

    EXPECT_EQ(capture.sink().count({.level = Level::Error, .target = "zq_core::utils::precision"}), 6U)
        << capture.sink().dump();
    EXPECT_TRUE(capture.sink().logged({.message = "Failed to convert NaN into Decimal"}));
}

}  // namespace
}  // namespace precision_test
}  // namespace zq_core::utils
