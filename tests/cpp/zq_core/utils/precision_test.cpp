#include "zq_core/utils/precision.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <string>
#include <utility>

#include <fmt/core.h>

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
        {0.7 - 0.1, 1, 0.6},  // 0.59999999999999997...
        // a few units in the last place below a boundary book it, whatever the leading digits
        {65455.34811399999, 6, 65455.348114},
        {24153.16513899999, 6, 24153.165139},
        {0.004999999999999999, 3, 0.005},
        {65455.3481139999, 6, 65455.348113},  // clearly below: cut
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

// One rule at every magnitude: within 1e-15 of its magnitude below a step boundary (a few units in the last place)
// a value books the boundary; a hundred times further below, it is cut to the step under it. Above a boundary by
// noise, it is the boundary too.
TEST(TruncateToPrecision, FloatNoiseBelowAStepBoundaryBooksItAtEveryMagnitude) {
    struct Case {
        double boundary;
        std::uint32_t precision;
        double step_below;
    };
    const Case cases[] = {
        {1.23e-7, 9, 1.22e-7},
        {0.005, 3, 0.004},
        {0.3, 1, 0.2},
        {1.0, 0, 0.0},
        {24153.165139, 6, 24153.165138},
        {65455.348114, 6, 65455.348113},
        {99999.99999, 5, 99999.99998},
        {1000000000.5, 1, 1000000000.4},
        {-65455.348114, 6, -65455.348113},
        {-0.005, 3, -0.004},
    };
    for (const auto& c : cases) {
        double below = c.boundary;
        double above = c.boundary;
        for (int ulps = 1; ulps <= 3; ++ulps) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, c.boundary * 2);
            EXPECT_EQ(truncate_to_precision(below, c.precision).value_or(-1.0), c.boundary)
                << ulps << " ulps inside " << c.boundary;
            EXPECT_EQ(truncate_to_precision(above, c.precision).value_or(-1.0), c.boundary)
                << ulps << " ulps beyond " << c.boundary;
        }
        const double clearly_below = c.boundary * (1 - 1e-13);
        EXPECT_EQ(truncate_to_precision(clearly_below, c.precision).value_or(-1.0), c.step_below) << c.boundary;
    }
}

// Where a step is a few units in the last place (a step of 1e-6 near 1e9, where 1e-15 of the value is a whole
// step), a value is booked as asked or at the step below it, and at the boundary above only within noise nearer to
// it than to the cut.
TEST(TruncateToPrecision, NoiseAllowanceNeverReachesAStep) {
    struct Case {
        double value;
        std::uint32_t precision;
        double expected;
    };
    const Case cases[] = {
        {999999999.999999, 6, 999999999.999999},   {1019623394.326637, 6, 1019623394.326637},
        {999999999.9999993, 6, 999999999.999999},  // above the step, more than half a step below the boundary
        {std::nextafter(1e9, 0.0), 6, 1e9},        // a unit in the last place below the boundary
        {999999999.99999, 5, 999999999.99999},     {3999999999.999999, 6, 3999999999.999999},
        {-999999999.999999, 6, -999999999.999999},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(truncate_to_precision(c.value, c.precision).value_or(-1.0), c.expected)
            << std::setprecision(17) << c.value << " to " << c.precision;
    }
    // Every value written with six decimals between 1e8 and 4e9 is booked as written.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const std::uint64_t micros = 100'000'000'000'000u + (state >> 11) % 3'900'000'000'000'000u;
        const std::string text = std::to_string(micros / 1'000'000) + "." + fmt::format("{:06}", micros % 1'000'000);
        const double value = std::stod(text);
        ASSERT_EQ(truncate_to_precision(value, 6).value_or(-1.0), value) << text;
    }
}

// A step that is no power of ten cuts to its multiples, in decimal; a power of ten cuts as its decimals do.
TEST(TruncateToStep, CutsTowardZeroToAWholeMultipleOfTheStep) {
    struct Case {
        double value;
        double step;
        double expected;
    };
    const Case cases[] = {
        {26000.3, 0.5, 26000.0},
        {26000.74, 0.5, 26000.5},
        {26000.5, 0.5, 26000.5},
        {0.3, 0.5, 0.0},
        {26000.74, 0.25, 26000.5},
        {26000.76, 0.25, 26000.75},
        {-0.7, 0.25, -0.5},
        {123.0, 5.0, 120.0},
        {1234.0, 100.0, 1200.0},
        {0.0049, 0.0025, 0.0025},
        {0.15, 0.05, 0.15},     // 0.1499999999999999944...: noise, not a step below
        {0.7 - 0.1, 0.2, 0.6},  // 0.59999999999999997: float noise books the boundary
        {26000.499999999996, 0.5, 26000.5},
        {26000.4999999, 0.5, 26000.0},  // clearly below: cut
        {0.29, 0.01, 0.29},
        {2.675, 0.01, 2.67},
        {65455.34811399999, 0.000001, 65455.348114},
        {999999999.999999, 0.000001, 999999999.999999},
        {123.456, 1.0, 123.0},
        {123.456, 0.0, 123.0},  // no step: whole numbers, as 0 decimals
        {1.5, 1e-20, 1.5},
    };
    for (const auto& c : cases) {
        const auto r = truncate_to_step(c.value, c.step);
        ASSERT_TRUE(r.has_value()) << c.value << " on " << c.step;
        EXPECT_EQ(*r, c.expected) << std::setprecision(17) << c.value << " on " << c.step;
    }
    // A power of ten gives what its decimals give, value by value.
    for (const double value : {0.29, 1.239, -1.239, 65455.34811399999, 0.004999999999999999, 24153.16513899999}) {
        for (const auto& [step, decimals] : {std::pair{0.01, 2U}, {0.001, 3U}, {0.000001, 6U}, {1.0, 0U}}) {
            EXPECT_EQ(truncate_to_step(value, step), truncate_to_precision(value, decimals)) << value << " on " << step;
        }
    }
}

TEST(TruncateToStep, StepsAndValuesWithoutDecimalFormFailAndLog) {
    platform::log::ScopedCapture capture;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(truncate_to_step(1.0, -0.5).error().message(), "A step must not be negative, got -0.5");
    EXPECT_EQ(truncate_to_step(nan, 0.5).error().message(), "Failed to convert NaN into Decimal");
    EXPECT_EQ(truncate_to_step(1.0, nan).error().message(), "Failed to convert NaN into Decimal");
    EXPECT_FALSE(truncate_to_step(1.0, 1e-30).has_value());
    // A value whose count of the step's decimals leaves the decimal range.
    EXPECT_FALSE(truncate_to_step(7e28, 0.5).has_value());
    EXPECT_EQ(capture.sink().count({.level = Level::Error, .target = "zq_core::utils::precision"}), 5U)
        << capture.sink().report();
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
        << capture.sink().report();
    EXPECT_TRUE(capture.sink().logged({.message = "Failed to convert NaN into Decimal"}));
}

}  // namespace
}  // namespace precision_test
}  // namespace zq_core::utils
