#pragma once
// Exact decimal numbers for prices and quantities: a 96-bit unsigned magnitude, a sign and a power-of-ten
// scale of 0 to 28, so that values up to 2^96 - 1 (about 7.9e28) in magnitude are held exactly.
//
// Every operation terminates and none overflows silently: arithmetic that leaves the range returns
// DecimalError::Overflow; results with more digits than fit are rounded half away from zero.

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "platform/text/display.h"

namespace zq_core::utils {

enum class DecimalError : std::uint8_t {
    Overflow,          // the result does not fit 96 bits even at scale 0
    DivisionByZero,    // divisor is zero
    NotRepresentable,  // a float that is NaN, infinite or of magnitude 2^96 or more
    InvalidText,       // text that is not a plain decimal number
    ScaleTooLarge,     // a scale above 28 given to from_parts
};

// The fixed message of an error, also its display form.
std::string_view decimal_error_message(DecimalError error) noexcept;

enum class DecimalRounding : std::uint8_t {
    HalfAwayFromZero,  // 2.5 -> 3, -2.5 -> -3
    HalfEven,          // 2.5 -> 2, 3.5 -> 4
    TowardZero,        // truncation
};

class Decimal {
public:
    static constexpr std::uint32_t max_scale = 28;
    // 2^96 - 1, the largest magnitude.
    static constexpr unsigned __int128 max_mantissa = (static_cast<unsigned __int128>(1) << 96) - 1;

    constexpr Decimal() noexcept = default;  // zero

    // mantissa × 10^-scale with the given sign; fails for a mantissa above max_mantissa or a scale above 28.
    static std::expected<Decimal, DecimalError> from_parts(unsigned __int128 mantissa, bool negative,
                                                           std::uint32_t scale) noexcept;
    static Decimal from_i64(std::int64_t value) noexcept;
    static Decimal from_u64(std::uint64_t value) noexcept;

    // A finite float becomes the decimal that keeps only the digits the float carries: its exact binary value is
    // fitted into at most 28 fractional digits (rounded half up), then shortened one digit at a time from the
    // right, rounding half up at each step, while a fractional digit remains and the mantissa is 2^52 or more;
    // trailing fractional zeros are then dropped. So 0.1 gives 0.1 and 0.1 + 0.2 gives 0.3. NaN, the infinities
    // and magnitudes of 2^96 and more fail with NotRepresentable; magnitudes below 1e-28 (rounded) give zero.
    static std::expected<Decimal, DecimalError> from_f64(double value) noexcept;
    // The float's exact binary value fitted into at most 28 fractional digits (rounded half up), not shortened:
    // 0.29 gives 0.2899999999999999800159855567. Fails as from_f64 does.
    static std::expected<Decimal, DecimalError> from_f64_exact(double value) noexcept;

    // Plain decimal text: optional sign, digits with an optional point (digits on at least one side). Fractional
    // digits beyond what fits are rounded half away from zero; an integer part beyond the range is Overflow.
    static std::expected<Decimal, DecimalError> parse(std::string_view text) noexcept;

    // Display form: digits with a point before the last `scale` digits, "-" for negative values ("0.290", "-5").
    std::string to_string() const;
    // The nearest float to the decimal's text.
    double to_f64() const noexcept;

    unsigned __int128 mantissa() const noexcept { return mantissa_; }
    std::uint32_t scale() const noexcept { return scale_; }
    bool is_zero() const noexcept { return mantissa_ == 0; }
    bool is_sign_negative() const noexcept { return negative_; }

    Decimal operator-() const noexcept;
    Decimal abs() const noexcept;
    // The same value with trailing fractional zeros removed (2.500 -> 2.5).
    Decimal normalize() const noexcept;
    // Drops every fractional digit, keeping the sign (-1.9 -> -1).
    Decimal trunc() const noexcept { return trunc_dp(0); }
    // Cut toward zero to at most `decimals` fractional digits; never fails.
    Decimal trunc_dp(std::uint32_t decimals) const noexcept;
    // Rounded to at most `decimals` fractional digits; never fails.
    Decimal round_dp(std::uint32_t decimals,
                     DecimalRounding rounding = DecimalRounding::HalfAwayFromZero) const noexcept;

    std::expected<Decimal, DecimalError> checked_add(const Decimal& other) const noexcept;
    std::expected<Decimal, DecimalError> checked_sub(const Decimal& other) const noexcept;
    std::expected<Decimal, DecimalError> checked_mul(const Decimal& other) const noexcept;
    std::expected<Decimal, DecimalError> checked_div(const Decimal& other) const noexcept;

    // Compared by value: 1.50 equals 1.5, zero of any scale equals zero.
    friend bool operator==(const Decimal& a, const Decimal& b) noexcept;
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) noexcept;

private:
    unsigned __int128 mantissa_ = 0;  // at most max_mantissa
    std::uint8_t scale_ = 0;          // 0..28
    bool negative_ = false;           // never set for zero

    friend struct DecimalAccess;
};

// a - b in exact decimal arithmetic (0.06 - 0.02 is 0.04, not 0.039999999999999994); plain floats for values
// without a decimal form.
double decimal_difference(double a, double b) noexcept;
// a + b and a × b the same way (0.1 + 0.2 is 0.3; 0.00015 × 26000 is 3.9).
double decimal_sum(double a, double b) noexcept;
double decimal_product(double a, double b) noexcept;

}  // namespace zq_core::utils

// Display and debug forms are both the decimal text ("0.29").
template <>
struct platform::text::Display<zq_core::utils::Decimal> {
    static void write(std::string& out, const zq_core::utils::Decimal& value) { out.append(value.to_string()); }
};
template <>
struct platform::text::Debug<zq_core::utils::Decimal> {
    static void write(std::string& out, const zq_core::utils::Decimal& value) { out.append(value.to_string()); }
};
template <>
struct platform::text::Display<zq_core::utils::DecimalError> {
    static void write(std::string& out, zq_core::utils::DecimalError error) {
        out.append(zq_core::utils::decimal_error_message(error));
    }
};
