/*
 * Pins the texts a floating-point number can take: display without an exponent, debug with a
 * fraction or exponent that marks it as a float, JSON with null for what JSON cannot hold, and a
 * rounded form for computed figures. One table runs the same double through the first three forms,
 * and later tests take up long outputs, appending, and single precision. The last test checks the
 * digits underneath by reading the text back.
 */
#include "platform/text/float.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace platform::text {
namespace float_test {
namespace {

// One input with its expected text in each form; a null display means that the table does not
// check that form for the row.
struct FloatForms {
    double value;
    const char* display;
    const char* debug;
    const char* json;
};

// The count must not be negative: the cast would turn it into a huge size.
std::string zeros(int count) { return std::string(static_cast<std::size_t>(count), '0'); }

TEST(FloatForms, DoubleTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const FloatForms cases[] = {
        {0.0, "0", "0.0", "0.0"},
        {-0.0, "-0", "-0.0", "-0.0"},
        {1.0, "1", "1.0", "1.0"},
        {3.0, "3", "3.0", "3.0"},
        {5.0, "5", "5.0", "5.0"},
        {-1.5, "-1.5", "-1.5", "-1.5"},
        {0.1, "0.1", "0.1", "0.1"},
        {0.5, "0.5", "0.5", "0.5"},
        {2.5, "2.5", "2.5", "2.5"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004", "0.30000000000000004"},
        {100.0, "100", "100.0", "100.0"},
        {10000.0, "10000", "10000.0", "10000.0"},
        {42000.0, "42000", "42000.0", "42000.0"},
        {123.456, "123.456", "123.456", "123.456"},
        {0.00012, "0.00012", "0.00012", "0.00012"},
        // Boundaries of the positional forms: debug from 1e-4, JSON from 1e-5, both below 1e16.
        {0.0001, "0.0001", "0.0001", "0.0001"},
        {0.00001, "0.00001", "1e-5", "0.00001"},
        {0.000015, "0.000015", "1.5e-5", "0.000015"},
        {0.000001, "0.000001", "1e-6", "1e-6"},
        {1e-7, "0.0000001", "1e-7", "1e-7"},
        {1.5e-7, "0.00000015", "1.5e-7", "1.5e-7"},
        {1e15, "1000000000000000", "1000000000000000.0", "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998", "9999999999999998.0", "9999999999999998.0"},
        {1e16, "10000000000000000", "1e16", "1e16"},
        {-1e16, "-10000000000000000", "-1e16", "-1e16"},
        {1.25e17, "125000000000000000", "1.25e17", "1.25e17"},
        {1e20, "100000000000000000000", "1e20", "1e20"},
        {1.7976931348623157e308, nullptr, "1.7976931348623157e308", "1.7976931348623157e308"},
        {5e-324, nullptr, "5e-324", "5e-324"},
        {nan, "NaN", "NaN", "null"},
        {inf, "inf", "inf", "null"},
        {-inf, "-inf", "-inf", "null"},
    };
    for (const auto& c : cases) {
        // Names the failing row by its debug text, since the three checks below are shared by the
        // whole table.
        SCOPED_TRACE(c.debug);
        // The largest and smallest doubles would need hundreds of characters here; the smallest
        // has its display checked in the next test with zeros().
        if (c.display != nullptr) {
            EXPECT_EQ(float_display(c.value), c.display);
        }
        EXPECT_EQ(float_debug(c.value), c.debug);
        EXPECT_EQ(float_json(c.value), c.json);
    }
}

TEST(FloatForms, DisplayNeverUsesAnExponent) {
    EXPECT_EQ(float_display(1e21), "1" + zeros(21));
    // 1.5e300 is 15 followed by 299 zeros, 301 digits in all.
    EXPECT_EQ(float_display(1.5e300), "15" + zeros(299));
    // The 5 stands in the 324th decimal place, so 323 zeros come between it and the point.
    EXPECT_EQ(float_display(5e-324), "0." + zeros(323) + "5");
    EXPECT_EQ(float_display(-2.5e-10), "-0.00000000025");
}

// A computed figure shows without the noise of its last bits, and every figure of 15 digits as it is.
TEST(FloatForms, AFiguresDisplayLeavesOutTheNoiseOfItsLastBits) {
    const std::pair<double, const char*> cases[] = {
        {1 - 0.7, "0.3"},
        {18500.000000000004, "18500"},
        {26000.499999999996, "26000.5"},
        {0.1 + 0.2, "0.3"},
        {123456789.012345, "123456789.012345"},
        {-2.5e-10, "-0.00000000025"},
        {1e21,
         "1"
         "000000000000000000000"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
    };
    // Rounding to 15 significant digits removes the noise: 18500.000000000004 has 17 digits and
    // becomes 18500, while 123456789.012345 has exactly 15 and stays whole. A failure also prints
    // the unrounded display form.
    for (const auto& [value, shown] : cases) EXPECT_EQ(figure_display(value), shown) << float_display(value);
}

TEST(FloatForms, FormsAppendToTheCallersText) {
    std::string out = "x=";
    // The write_ functions add to the string and leave what is already there, so several calls
    // build one line.
    write_float_display(out, 0.5);
    out += " y=";
    write_float_debug(out, 1e16);
    out += " z=";
    write_float_json(out, 2.0);
    EXPECT_EQ(out, "x=0.5 y=1e16 z=2.0");
}

TEST(FloatForms, SinglePrecisionUsesItsOwnShortestDigits) {
    // Needs digits chosen for float: the same value widened to double would show as
    // 0.10000000149011612.
    EXPECT_EQ(float_display(0.1f), "0.1");
    EXPECT_EQ(float_debug(0.1f), "0.1");
    EXPECT_EQ(float_display(1.0f / 3.0f), "0.33333334");
    // 16777216 is 2^24, up to which float holds every whole number exactly.
    EXPECT_EQ(float_display(16777216.0f), "16777216");
    EXPECT_EQ(float_debug(16777216.0f), "16777216.0");
    EXPECT_EQ(float_debug(1e-5f), "1e-5");
    EXPECT_EQ(float_debug(3.4028235e38f), "3.4028235e38");
    EXPECT_EQ(float_display(-0.0f), "-0");
    EXPECT_EQ(float_debug(std::numeric_limits<float>::quiet_NaN()), "NaN");
}

TEST(FloatForms, ShortestDigitsRoundTrip) {
    // Every form above relies on these digits; check they read back exactly for awkward values.
    for (const double value : {0.1, 1.0 / 3.0, 2.0 / 3.0, 1e23, 9007199254740993.0, 4.35, 5e-324,
                               std::numeric_limits<double>::max(), std::numeric_limits<double>::min()}) {
        // The list holds values that are hard to print, such as 9007199254740993.0, which is 2^53
        // + 1 and is already rounded to a neighbouring double when compiled. The comparison is
        // with that stored double, not with the literal as written.
        const std::string text = float_debug(value);
        // from_chars leaves its target alone when no number can be read, and none of the values is
        // 0, so a failed read shows up as a mismatch.
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, value) << text;
        const ShortestDigits digits = shortest_digits(value);
        // A trailing zero would mean that the digits are not the shortest. Indexing with length -
        // 1 relies on at least one digit, which holds for these non-zero values.
        EXPECT_NE(digits.digits[digits.length - 1], '0') << text;
    }
}

}  // namespace
}  // namespace float_test
}  // namespace platform::text
