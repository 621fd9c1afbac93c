/*
 * Pins the behaviour of Decimal, a signed number made of a mantissa of up to 96 bits and a scale
 * of 0 to 28 fractional digits. Values enter through parse, from_f64, from_parts and the integer
 * constructors, pass through checked arithmetic and rounding, and leave as text or as a double.
 * Most results are compared as text, because equality goes by value and would not notice a changed
 * scale such as 1.5 against 1.50. Excess fractional digits are rounded away, while a whole part
 * that does not fit is an error.
 */
#include "zq_core/utils/decimal.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace zq_core::utils {
namespace decimal_test {
namespace {

// A text that does not parse is recorded as a failure and zero is returned, so the test goes on
// with its remaining checks instead of dereferencing an error.
Decimal dec(std::string_view text) {
    auto d = Decimal::parse(text);
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(Decimal{});
}

// The digits are cut back to what a double can vouch for: 0.1 + 0.2 is really 0.30000000000000004,
// whose 17-digit mantissa is above 2^52, so it loses a digit, and the zeros left behind are
// dropped to give 0.3.
TEST(DecimalFromF64, KeepsOnlyTheDigitsTheFloatCarries) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.1, "0.1"},
        {0.29, "0.29"},
        {0.1 + 0.2, "0.3"},
        {0.07, "0.07"},
        {0.7, "0.7"},
        {1e-8, "0.00000001"},
        {2.675, "2.675"},
        {-0.015, "-0.015"},
        {0.1234567891234, "0.1234567891234"},
        {123.456, "123.456"},
        {5.0, "5"},
        {-0.0, "0"},
        {0.0, "0"},
        {1e20, "100000000000000000000"},
        // whole numbers stay exact, up to just below 2^96
        {9007199254740993.0, "9007199254740992"},
        {79228162514264328797450928128.0, "79228162514264328797450928128"},
        // from 2^52 on a fractional digit is shortened away (rounded half up)
        {2251799813685248.5, "2251799813685249"},
        {450359962737049.5, "450359962737049.5"},
        // 1e-28 survives, smaller magnitudes become zero
        {1e-28, "0.0000000000000000000000000001"},
        {1e-29, "0"},
        {5e-324, "0"},
    };
    for (const auto& c : cases) {
        const auto d = Decimal::from_f64(c.value);
        // ASSERT leaves the test at once, so the dereference below is not reached without a value.
        ASSERT_TRUE(d.has_value()) << c.text;
        EXPECT_EQ(d->to_string(), c.text);
    }
}

// Cases around every step of the conversion: the scale the binary value is fitted at, the shortening of digits
// while the mantissa is 2^52 or more (so 2/3 keeps one digit fewer than 1/3), and the limits 1e-28 and 2^96.
TEST(DecimalFromF64, KeepsItsDigitsAtEveryStepOfTheConversion) {
    struct Case {
        double value;
        const char* text;
    };
    // For 2/3 the 16 digits 6666666666666667 exceed 2^52 (4503599627370496), so one goes and 15
    // remain; for 1/3 the digits 3333333333333333 are below it and stay. Some literals are already
    // rounded by the compiler: 4503599627370496.5 has no double of its own and becomes
    // 4503599627370496 before the conversion sees it.
    const Case cases[] = {
        {4503599627370495.5, "4503599627370496"},
        {4503599627370496.5, "4503599627370496"},
        {0.1 + 0.7, "0.8"},
        {1.0 / 3.0, "0.3333333333333333"},
        {-2.0 / 3.0, "-0.666666666666667"},
        {42000.5, "42000.5"},
        {0.000123, "0.000123"},
        {123456789.123456789, "123456789.1234568"},
        {1e15 + 0.3, "1000000000000000"},
        {1e16 + 2.0, "10000000000000002"},
        {5e-29, "0"},
        {4e-29, "0"},
        {6e-29, "0.0000000000000000000000000001"},
        {1e-300, "0"},
        {2.2250738585072014e-308, "0"},
        {0x1p95, "39614081257132168796771975168"},
        {0x1p96 * (1 - 0x1p-53), "79228162514264328797450928128"},
        {79228162514264337593543950335.0 / 3.0, "26409387504754777731832479744"},
        {1.005, "1.005"},
        {0.045, "0.045"},
        {999999999999999.9, "1000000000000000"},
        {0.30000000000000004, "0.3"},
        {1e-5, "0.00001"},
        {7.0e-10, "0.0000000007"},
        {65432.1 * 1e-3, "65.4321"},
        {0x1.fffffffffffffp-1, "1"},
        {0x1p-1074 * 3, "0"},
        {1e28, "9999999999999999583119736832"},
        {1e28 + 1e13, "10000000000000010578236014592"},
        {3.14159265358979, "3.14159265358979"},
    };
    for (const auto& c : cases) {
        const auto d = Decimal::from_f64(c.value);
        ASSERT_TRUE(d.has_value()) << c.text;
        EXPECT_EQ(d->to_string(), c.text) << c.value;
        // Rounding works on the magnitude, so a value and its negation must give the same digits.
        // The comparison is by value, which also covers the rows that become zero.
        const auto negated = Decimal::from_f64(-c.value);
        ASSERT_TRUE(negated.has_value()) << c.text;
        EXPECT_EQ(*negated, -*d) << c.value;
    }
}

TEST(DecimalFromF64, RefusesWhatHasNoDecimalForm) {
    // 79228162514264337593543950336 is 2^96, the first whole number past the largest mantissa, and
    // a double holds it exactly, so it marks the upper limit.
    for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), 79228162514264337593543950336.0, 1e29, -1e300,
                     std::numeric_limits<double>::max()}) {
        const auto d = Decimal::from_f64(v);
        ASSERT_FALSE(d.has_value()) << v;
        EXPECT_EQ(d.error(), DecimalError::NotRepresentable);
    }
}

TEST(DecimalParse, ReadsPlainDecimalsAndRoundsExcessDigits) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Trailing zeros in the text are kept as scale ("+1.50" gives 1.50), and a zero loses its
    // minus sign.
    const Case cases[] = {
        {"0", "0"},
        {"-0", "0"},
        {"+1.50", "1.50"},
        {"-123.456", "-123.456"},
        {".5", "0.5"},
        {"5.", "5"},
        {"0.0000000000000000000000000001", "0.0000000000000000000000000001"},
        // the 29th fractional digit decides the rounding of the 28th
        {"0.00000000000000000000000000015", "0.0000000000000000000000000002"},
        {"0.00000000000000000000000000014999", "0.0000000000000000000000000001"},
        {"79228162514264337593543950335", "79228162514264337593543950335"},
        // more digits than 96 bits hold: rounded at a smaller scale
        {"7922816251426433759354395033.46", "7922816251426433759354395033.5"},
        // ... where rounding up reaches 2^96 one more digit goes
        {"7922816251426433759354395033.56", "7922816251426433759354395034"},
        {"1.00000000000000000000000000000000000000000000000001", "1.0000000000000000000000000000"},
    };
    for (const auto& c : cases) {
        const auto d = Decimal::parse(c.in);
        ASSERT_TRUE(d.has_value()) << c.in;
        EXPECT_EQ(d->to_string(), c.out) << c.in;
    }
    // Exponents, blanks and digit separators are not part of the grammar, and at least one digit
    // is required, so a lone sign or point is refused.
    for (const char* bad : {"", "-", ".", "1.2.3", "1e5", " 1", "1 ", "abc", "1,5"}) {
        const auto d = Decimal::parse(bad);
        ASSERT_FALSE(d.has_value()) << bad;
        EXPECT_EQ(d.error(), DecimalError::InvalidText) << bad;
    }
    // One above the largest mantissa with no fractional digit left to give up: a whole part cannot
    // be shortened by rounding, so this is an overflow.
    EXPECT_EQ(Decimal::parse("79228162514264337593543950336").error(), DecimalError::Overflow);
    EXPECT_EQ(Decimal::parse(std::string(200, '9')).error(), DecimalError::Overflow);
    // a very long fraction terminates and rounds
    EXPECT_EQ(Decimal::parse("0." + std::string(500, '9'))->to_string(), "1.0000000000000000000000000000");
}

// A sum takes the larger scale of its operands (1.10 + -2.2 gives -1.10), and a product adds the
// scales: 15 * 2 = 30 at scale 1 + 1 gives 0.30. A quotient comes out without trailing zeros.
TEST(DecimalArithmetic, ExactWithinRangeAndOverflowIsAnError) {
    EXPECT_EQ(dec("0.1").checked_add(dec("0.2"))->to_string(), "0.3");
    EXPECT_EQ(dec("1.10").checked_add(dec("-2.2"))->to_string(), "-1.10");
    EXPECT_EQ(dec("5").checked_sub(dec("5.000"))->to_string(), "0.000");
    EXPECT_FALSE(dec("5").checked_sub(dec("5"))->is_sign_negative());
    EXPECT_EQ(dec("-1.5").checked_mul(dec("0.2"))->to_string(), "-0.30");
    EXPECT_EQ(dec("1").checked_div(dec("3"))->to_string(), "0.3333333333333333333333333333");
    EXPECT_EQ(dec("2").checked_div(dec("3"))->to_string(), "0.6666666666666666666666666667");
    EXPECT_EQ(dec("-10").checked_div(dec("4"))->to_string(), "-2.5");
    EXPECT_EQ(dec("0.29").checked_div(dec("0.29"))->to_string(), "1");
    // The exact product 1e-29 needs scale 29, one more than allowed, so it rounds to zero and
    // keeps all 28 fractional digits in its text.
    EXPECT_EQ(dec("0.0000000000000000000000000001").checked_mul(dec("0.1"))->to_string(),
              "0.0000000000000000000000000000");

    const Decimal max = *Decimal::from_parts(Decimal::max_mantissa, false, 0);
    EXPECT_EQ(max.checked_add(dec("1")).error(), DecimalError::Overflow);
    // The exact sum ends in 335.4 and does not fit 96 bits with its fractional digit, so it is
    // rounded to scale 0. With 0.4 it falls back to the maximum; with 0.5 it rounds up to 2^96,
    // where no digit is left to drop.
    EXPECT_EQ(max.checked_add(dec("0.4"))->to_string(), "79228162514264337593543950335");
    EXPECT_EQ(max.checked_add(dec("0.5")).error(), DecimalError::Overflow);
    EXPECT_EQ((-max).checked_sub(dec("1")).error(), DecimalError::Overflow);
    EXPECT_EQ(max.checked_mul(dec("2")).error(), DecimalError::Overflow);
    EXPECT_EQ(max.checked_mul(max).error(), DecimalError::Overflow);
    EXPECT_EQ(max.checked_div(dec("0.0000000000000000000000000001")).error(), DecimalError::Overflow);
    EXPECT_EQ(dec("1").checked_div(Decimal{}).error(), DecimalError::DivisionByZero);
    // a product with too many digits is rounded, not refused
    EXPECT_EQ(dec("7922816251426433759354395033.5").checked_mul(dec("1.1"))->to_string(),
              "8715097876569077135289834537");
    // a rounding that carries to 2^96 drops one more digit
    EXPECT_EQ(dec("7922816251426433759354395033.5").checked_mul(dec("10"))->to_string(),
              "79228162514264337593543950335");
    // The quotient already fills the mantissa at scale 0, so the division must not need room for
    // further digits.
    EXPECT_EQ(dec("79228162514264337593543950335").checked_div(dec("1")).value(), max);
}

TEST(DecimalCompare, ByValue) {
    EXPECT_EQ(dec("1.50"), dec("1.5"));
    EXPECT_EQ(dec("0.000"), Decimal{});
    EXPECT_EQ(dec("-0"), dec("0"));
    EXPECT_LT(dec("-2"), dec("-1.5"));
    EXPECT_LT(dec("-0.1"), dec("0"));
    // The two differ only in the 28th fractional digit, so bringing them to a common scale must
    // not round.
    EXPECT_GT(dec("0.1000000000000000000000000001"), dec("0.1"));
    // Brought to scale 28, the maximum would be about 7.9e56, far more than 96 bits, yet the
    // comparison has to give an answer.
    EXPECT_GT(*Decimal::from_parts(Decimal::max_mantissa, false, 0), dec("0.0000000000000000000000000001"));
}

// Without a mode round_dp takes a tie away from zero (-2.5 gives -3), while HalfEven takes it to
// the even neighbour. 2.51 is no tie, so HalfEven rounds it up to 3 as well.
TEST(DecimalRounding, TruncAndRoundToDecimals) {
    EXPECT_EQ(dec("-1.9").trunc().to_string(), "-1");
    EXPECT_EQ(dec("-0.9").trunc().to_string(), "0");
    // The sign is dropped together with the digits, so no negative zero is left behind.
    EXPECT_FALSE(dec("-0.9").trunc().is_sign_negative());
    EXPECT_EQ(dec("1.239").trunc_dp(2).to_string(), "1.23");
    // Asking for more places than the value has does not pad it with zeros.
    EXPECT_EQ(dec("1.2").trunc_dp(5).to_string(), "1.2");
    EXPECT_EQ(dec("2.675").round_dp(2).to_string(), "2.68");
    EXPECT_EQ(dec("-2.5").round_dp(0).to_string(), "-3");
    EXPECT_EQ(dec("2.5").round_dp(0, DecimalRounding::HalfEven).to_string(), "2");
    EXPECT_EQ(dec("3.5").round_dp(0, DecimalRounding::HalfEven).to_string(), "4");
    EXPECT_EQ(dec("2.51").round_dp(0, DecimalRounding::HalfEven).to_string(), "3");
    // 9.99 becomes 100 tenths: the carry adds a digit in front and the requested scale stays,
    // hence 10.0.
    EXPECT_EQ(dec("9.99").round_dp(1).to_string(), "10.0");
    EXPECT_EQ(dec("2.500").normalize().to_string(), "2.5");
    EXPECT_EQ(dec("0.9999999999999999999999999999").round_dp(0).to_string(), "1");
}

TEST(DecimalToF64, NearestFloatOfTheText) {
    EXPECT_EQ(dec("0.29").to_f64(), 0.29);
    EXPECT_EQ(dec("-0.01").to_f64(), -0.01);
    // The largest decimal is 2^96 - 1 and its nearest double is 2^96, which from_f64 refuses, so
    // this value does not survive a round trip through double.
    EXPECT_EQ(dec("79228162514264337593543950335").to_f64(), 79228162514264337593543950335.0);
    EXPECT_EQ(dec("0.0000000000000000000000000001").to_f64(), 1e-28);
}

// The nearest float to the text, also where a mantissa of 2^53 or a scale above 22 leaves the exact quotient.
TEST(DecimalToF64, NearestFloatAtTheLimitsOfExactQuotients) {
    struct Case {
        const char* text;
        double value;
    };
    // Integers up to 2^53 and powers of ten up to 10^22 are exact doubles, so dividing one by the
    // other rounds just once; past either limit that no longer holds. 9007199254740993 is 2^53 +
    // 1, midway between two doubles, and goes to the even one, 2^53.
    const Case cases[] = {
        {"9007199254740993", 0x1p+53},
        {"9007199254740992", 0x1p+53},
        {"9007199254740991", 0x1.fffffffffffffp+52},
        {"0.9007199254740993", 0x1.cd2b297d889bdp-1},
        {"900719925474099.3", 0x1.999999999999ap+49},
        {"9007199254740993.0000000", 0x1p+53},
        {"0.0000000000000000000009007199254740993", 0x1.1039d3a77d737p-70},
        {"0.0000000000000000000000900719925474099", 0x1.b38fbc3747cbcp-74},
        {"0.1", 0x1.999999999999ap-4},
        {"-0.3", -0x1.3333333333333p-2},
        {"0.0000000000000000000001", 0x1.e392010175ee6p-74},
        {"0.00000000000000000000001", 0x1.82db34012b251p-77},
        {"1.7976931348623157", 0x1.cc359e067a348p+0},
        {"123456789012345678.9", 0x1.b69b4ba630f35p+56},
        {"-4503599627370497.5", -0x1.0000000000002p+52},
    };
    // EXPECT_EQ compares exactly, where EXPECT_DOUBLE_EQ would let a result pass that is a few
    // steps off.
    for (const auto& c : cases) EXPECT_EQ(dec(c.text).to_f64(), c.value) << c.text;
}

TEST(DecimalText, DisplayDebugAndErrors) {
    // The text keeps the scale, so the trailing zero of -0.290 is shown.
    EXPECT_EQ(platform::text::display(dec("-0.290")), "-0.290");
    EXPECT_EQ(platform::text::debug(dec("12.5")), "12.5");
    EXPECT_EQ(platform::text::display(DecimalError::Overflow), "Decimal overflow");
}

TEST(DecimalFromParts, ChecksRange) {
    // The arguments are mantissa, negative flag and scale: 12345 at scale 2 with the flag set is
    // -123.45.
    EXPECT_EQ(Decimal::from_parts(12345, true, 2)->to_string(), "-123.45");
    EXPECT_EQ(Decimal::from_parts(1, false, 29).error(), DecimalError::ScaleTooLarge);
    EXPECT_EQ(Decimal::from_parts(Decimal::max_mantissa + 1, false, 0).error(), DecimalError::Overflow);
    // The magnitude of the smallest int64 is 2^63, which int64 itself cannot hold, so negating it
    // in that type would overflow.
    EXPECT_EQ(Decimal::from_i64(std::numeric_limits<std::int64_t>::min()).to_string(), "-9223372036854775808");
    EXPECT_EQ(Decimal::from_u64(std::numeric_limits<std::uint64_t>::max()).to_string(), "18446744073709551615");
}

}  // namespace
}  // namespace decimal_test
}  // namespace zq_core::utils
