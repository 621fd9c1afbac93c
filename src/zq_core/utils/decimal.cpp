#include "zq_core/utils/decimal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace zq_core::utils {

using u128 = unsigned __int128;

std::string_view decimal_error_message(DecimalError error) noexcept {
    switch (error) {
        case DecimalError::Overflow: return "Decimal overflow";
        case DecimalError::DivisionByZero: return "Decimal division by zero";
        case DecimalError::NotRepresentable: return "Number has no Decimal representation";
        case DecimalError::InvalidText: return "Invalid decimal text";
        case DecimalError::ScaleTooLarge: return "Decimal scale exceeds 28";
    }
    return "Decimal error";
}

namespace {

// Unsigned integer of 384 bits in 32-bit limbs (least significant first): wide enough for every intermediate
// value of the operations below (at most about 2^290).
class Wide {
public:
    static constexpr std::size_t limbs = 12;

    Wide() = default;
    explicit Wide(u128 value) {
        for (std::size_t i = 0; i < 4; ++i) {
            limb_[i] = static_cast<std::uint32_t>(value);
            value >>= 32;
        }
    }

    bool is_zero() const {
        return std::all_of(limb_.begin(), limb_.end(), [](std::uint32_t l) { return l == 0; });
    }
    bool fits_96() const {
        return std::all_of(limb_.begin() + 3, limb_.end(), [](std::uint32_t l) { return l == 0; });
    }
    u128 low_128() const {
        u128 v = 0;
        for (std::size_t i = 4; i-- > 0;) v = (v << 32) | limb_[i];
        return v;
    }
    bool is_odd() const { return (limb_[0] & 1U) != 0; }

    // this *= factor; returns false on overflow of 384 bits.
    bool mul_small(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (auto& l : limb_) {
            const std::uint64_t v = static_cast<std::uint64_t>(l) * factor + carry;
            l = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        return carry == 0;
    }
    // this *= 10^exponent; returns false on overflow.
    bool mul_pow10(std::uint32_t exponent) {
        while (exponent >= 9) {
            if (!mul_small(1'000'000'000U)) return false;
            exponent -= 9;
        }
        static constexpr std::array<std::uint32_t, 9> small = {1,      10,      100,      1000,     10000,
                                                               100000, 1000000, 10000000, 100000000};
        return mul_small(small[exponent]);
    }
    // this += other; returns false on overflow.
    bool add(const Wide& other) {
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < limbs; ++i) {
            const std::uint64_t v = static_cast<std::uint64_t>(limb_[i]) + other.limb_[i] + carry;
            limb_[i] = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        return carry == 0;
    }
    // this -= other; requires this >= other.
    void sub(const Wide& other) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs; ++i) {
            std::int64_t v = static_cast<std::int64_t>(limb_[i]) - other.limb_[i] - borrow;
            borrow = v < 0 ? 1 : 0;
            if (v < 0) v += (static_cast<std::int64_t>(1) << 32);
            limb_[i] = static_cast<std::uint32_t>(v);
        }
    }
    // this /= divisor (0 < divisor < 2^96); returns the remainder.
    u128 divmod(u128 divisor) {
        u128 rem = 0;
        for (std::size_t i = limbs; i-- > 0;) {
            const u128 cur = (rem << 32) | limb_[i];  // rem < 2^96, so this fits 128 bits
            limb_[i] = static_cast<std::uint32_t>(cur / divisor);
            rem = cur % divisor;
        }
        return rem;
    }
    // this <<= 32 × count (callers keep the value within 384 bits).
    void shift_left_limbs(std::size_t count) {
        for (std::size_t i = limbs; i-- > 0;) limb_[i] = i >= count ? limb_[i - count] : 0;
    }
    // this >>= bits; returns whether any 1 bit was shifted out.
    bool shift_right(std::uint32_t bits) {
        if (bits >= limbs * 32) {
            const bool lost = !is_zero();
            limb_.fill(0);
            return lost;
        }
        bool lost = false;
        const std::size_t whole = bits / 32;
        const std::uint32_t part = bits % 32;
        for (std::size_t i = 0; i < whole; ++i) lost |= limb_[i] != 0;
        if (part != 0) lost |= (limb_[whole] & ((1U << part) - 1U)) != 0;
        for (std::size_t i = 0; i < limbs; ++i) {
            const std::size_t src = i + whole;
            std::uint64_t v = src < limbs ? limb_[src] : 0;
            if (src + 1 < limbs) v |= static_cast<std::uint64_t>(limb_[src + 1]) << 32;
            limb_[i] = static_cast<std::uint32_t>(v >> part);
        }
        return lost;
    }

    friend std::strong_ordering operator<=>(const Wide& a, const Wide& b) {
        for (std::size_t i = limbs; i-- > 0;) {
            if (a.limb_[i] != b.limb_[i]) return a.limb_[i] <=> b.limb_[i];
        }
        return std::strong_ordering::equal;
    }
    friend bool operator==(const Wide& a, const Wide& b) = default;

private:
    std::array<std::uint32_t, limbs> limb_{};
};

// Whether a value cut after its last kept digit rounds up: `last` is the first cut digit, `sticky` tells
// whether any later cut digit was nonzero.
bool rounds_up(DecimalRounding rounding, std::uint32_t last, bool sticky, bool kept_is_odd) {
    switch (rounding) {
        case DecimalRounding::HalfAwayFromZero: return last >= 5;
        case DecimalRounding::HalfEven: return last > 5 || (last == 5 && (sticky || kept_is_odd));
        case DecimalRounding::TowardZero: return false;
    }
    return false;
}

constexpr std::array<u128, 39> pow10_table = [] {
    std::array<u128, 39> table{};
    u128 v = 1;
    for (auto& entry : table) {
        entry = v;
        v *= 10;
    }
    return table;
}();

u128 pow10_u128(std::uint32_t exponent) { return pow10_table[exponent]; }  // exponent <= 38

// 55…5 with `digits` fives (digits <= 38): added before dividing by 10^digits, it rounds half up at each of the
// dropped digits in turn, from the right.
constexpr std::array<u128, 39> half_up_bias_table = [] {
    std::array<u128, 39> table{};
    for (std::size_t i = 1; i < table.size(); ++i) table[i] = table[i - 1] * 10 + 5;
    return table;
}();

u128 half_up_bias(std::uint32_t digits) { return half_up_bias_table[digits]; }

}  // namespace

// Builds results from wide intermediate values; a friend of Decimal so it can set the fields directly.
struct DecimalAccess {
    static Decimal make(u128 mantissa, bool negative, std::uint32_t scale) {
        Decimal d;
        d.mantissa_ = mantissa;
        d.scale_ = static_cast<std::uint8_t>(scale);
        d.negative_ = negative && mantissa != 0;
        return d;
    }

    // Brings a wide magnitude at any scale into range: drops digits from the right while the scale is above 28 or
    // the magnitude above 96 bits, rounding by `rounding`. `sticky` tells that nonzero digits were already cut off
    // below the current last digit (a division remainder); it only matters when at least one digit is dropped
    // here, which the callers ensure.
    static std::expected<Decimal, DecimalError> reduce(Wide magnitude, bool negative, std::uint32_t scale, bool sticky,
                                                       DecimalRounding rounding) {
        bool dropped = false;
        std::uint32_t last = 0;
        for (;;) {
            while (scale > Decimal::max_scale || !magnitude.fits_96()) {
                if (scale == 0) return std::unexpected(DecimalError::Overflow);
                if (dropped) sticky = sticky || last != 0;
                last = static_cast<std::uint32_t>(magnitude.divmod(10));
                dropped = true;
                --scale;
            }
            if (!dropped || !rounds_up(rounding, last, sticky, magnitude.is_odd())) break;
            (void)magnitude.add(Wide(1));
            // Rounding up can carry to exactly 2^96; the next pass drops one more digit (a 6) and rounds again.
            if (magnitude.fits_96()) break;
        }
        return make(magnitude.low_128(), negative, scale);
    }

    // Both magnitudes at the larger of the two scales.
    static std::uint32_t align(const Decimal& a, const Decimal& b, Wide& wa, Wide& wb) {
        wa = Wide(a.mantissa_);
        wb = Wide(b.mantissa_);
        const std::uint32_t scale = std::max<std::uint32_t>(a.scale_, b.scale_);
        (void)wa.mul_pow10(scale - a.scale_);  // < 2^96 × 10^28, fits
        (void)wb.mul_pow10(scale - b.scale_);
        return scale;
    }

    static std::expected<Decimal, DecimalError> add_signed(const Decimal& a, const Decimal& b, bool b_negative) {
        Wide wa;
        Wide wb;
        const std::uint32_t scale = align(a, b, wa, wb);
        if (a.negative_ == b_negative) {
            (void)wa.add(wb);
            return reduce(wa, a.negative_, scale, false, DecimalRounding::HalfAwayFromZero);
        }
        if (wa >= wb) {
            wa.sub(wb);
            return reduce(wa, a.negative_, scale, false, DecimalRounding::HalfAwayFromZero);
        }
        wb.sub(wa);
        return reduce(wb, b_negative, scale, false, DecimalRounding::HalfAwayFromZero);
    }

    static std::strong_ordering compare_magnitude(const Decimal& a, const Decimal& b) {
        Wide wa;
        Wide wb;
        align(a, b, wa, wb);
        return wa <=> wb;
    }
};

std::expected<Decimal, DecimalError> Decimal::from_parts(u128 mantissa, bool negative, std::uint32_t scale) noexcept {
    if (scale > max_scale) return std::unexpected(DecimalError::ScaleTooLarge);
    if (mantissa > max_mantissa) return std::unexpected(DecimalError::Overflow);
    return DecimalAccess::make(mantissa, negative, scale);
}

Decimal Decimal::from_i64(std::int64_t value) noexcept {
    const bool negative = value < 0;
    const u128 magnitude = negative ? static_cast<u128>(-(static_cast<__int128>(value))) : static_cast<u128>(value);
    return DecimalAccess::make(magnitude, negative, 0);
}

Decimal Decimal::from_u64(std::uint64_t value) noexcept { return DecimalAccess::make(value, false, 0); }

namespace {

// The conversion itself (Decimal::from_f64 remembers its latest results); without `shorten`, the exact value as
// fitted, for Decimal::from_f64_exact.
std::expected<Decimal, DecimalError> convert_f64(double value, bool shorten) noexcept {
    if (!std::isfinite(value)) return std::unexpected(DecimalError::NotRepresentable);
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = (bits >> 63) != 0;
    const auto biased = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
    std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
    std::int32_t exponent = 0;  // value = significand × 2^exponent
    if (biased == 0) {
        exponent = -1074;
    } else {
        significand |= std::uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    if (significand == 0) return Decimal{};

    if (exponent >= 0) {
        // A whole number: exact when below 2^96.
        if (exponent >= 96 || (std::bit_width(significand) + exponent) > 96) {
            return std::unexpected(DecimalError::NotRepresentable);
        }
        return DecimalAccess::make(static_cast<u128>(significand) << exponent, negative, 0);
    }

    // value = significand / 2^e. Fit it into the largest scale s <= min(e, 28) whose mantissa stays within 96 bits,
    // rounding half up: mantissa = round(significand × 10^s / 2^e).
    const auto e = static_cast<std::uint32_t>(-exponent);
    Wide mantissa;
    // Scales from which value × 10^s surely reaches 2^96 are skipped: value >= 2^(width - 1 - e) and
    // 10^s > 2^(3.32 s), so s >= (96 - (width - 1 - e)) / 3.32 cannot fit.
    const std::int64_t needed = 96 - (static_cast<std::int64_t>(std::bit_width(significand)) - 1 - e);
    const std::int64_t too_large = needed <= 0 ? 0 : (needed * 100 + 331) / 332;
    std::uint32_t scale = static_cast<std::uint32_t>(std::min<std::int64_t>({e, Decimal::max_scale, too_large}));
    for (;; --scale) {
        Wide w(significand);
        (void)w.mul_pow10(scale);  // < 2^53 × 10^28, fits
        (void)w.shift_right(e - 1);
        const bool half = w.is_odd();
        (void)w.shift_right(1);
        if (half) (void)w.add(Wide(1));
        if (w.fits_96() || scale == 0) {
            mantissa = w;
            break;
        }
    }
    u128 m = mantissa.low_128();  // value < 2^53 here, so scale 0 always fits
    if (shorten) {
        // Shorten to the digits the float carries: drop the last digit, rounding half up, while a fractional digit
        // remains and the mantissa is 2^52 or more. Dropping j digits that way one at a time gives
        // floor((m + 55…5) / 10^j) with j fives, so the count is found with a few divisions instead of one per digit.
        constexpr u128 carried = static_cast<u128>(1) << 52;
        const auto shortened = [m](std::uint32_t digits) {
            return digits == 0 ? m : (m + half_up_bias(digits)) / pow10_u128(digits);
        };
        const auto high = static_cast<std::uint64_t>(m >> 64);
        const auto width = static_cast<std::uint32_t>(high != 0 ? 64 + std::bit_width(high)
                                                                : std::bit_width(static_cast<std::uint64_t>(m)));
        std::uint32_t drop = width > 53 ? std::min<std::uint32_t>(scale, (width - 53) * 30103 / 100000) : 0;
        while (drop < scale && shortened(drop) >= carried) ++drop;
        while (drop > 0 && shortened(drop - 1) < carried) --drop;
        m = shortened(drop);
        scale -= drop;
    }
    if (m <= std::numeric_limits<std::uint64_t>::max()) {
        auto narrow = static_cast<std::uint64_t>(m);  // 64-bit division by a constant is a multiplication
        while (scale > 0 && narrow % 10 == 0) {
            narrow /= 10;
            --scale;
        }
        m = narrow;
    }
    while (scale > 0 && m % 10 == 0) {
        m /= 10;
        --scale;
    }
    return DecimalAccess::make(m, negative, scale);
}

}  // namespace

std::expected<Decimal, DecimalError> Decimal::from_f64(double value) noexcept {
    // A trader converts the same few quantities and prices again and again (an order's quantity and price
    // through its booking, fills and position), and a conversion costs about a thousand instructions: the
    // latest ones are remembered, per thread, by the value's bits.
    struct Remembered {
        std::uint64_t bits = 0;
        bool known = false;
        Decimal decimal;
    };
    static thread_local std::array<Remembered, 64> remembered{};
    const auto bits = std::bit_cast<std::uint64_t>(value);
    Remembered& slot = remembered[(bits * 0x9E3779B97F4A7C15ull) >> 58];
    if (slot.known && slot.bits == bits) return slot.decimal;
    auto converted = convert_f64(value, true);
    if (converted) slot = Remembered{bits, true, *converted};
    return converted;
}

std::expected<Decimal, DecimalError> Decimal::from_f64_exact(double value) noexcept {
    return convert_f64(value, false);
}

std::expected<Decimal, DecimalError> Decimal::parse(std::string_view text) noexcept {
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Past 40 significant digits the value is beyond 96 bits or the digit only decides rounding.
    const Wide limit = [] {
        Wide w(1);
        (void)w.mul_pow10(40);
        return w;
    }();
    Wide magnitude;
    std::uint32_t scale = 0;
    bool sticky = false;
    bool any_digit = false;
    bool in_fraction = false;
    bool integer_overflow = false;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '.') {
            if (in_fraction) return std::unexpected(DecimalError::InvalidText);
            in_fraction = true;
            continue;
        }
        if (c < '0' || c > '9') return std::unexpected(DecimalError::InvalidText);
        any_digit = true;
        const auto digit = static_cast<std::uint32_t>(c - '0');
        const bool full = magnitude >= limit || (in_fraction && scale > max_scale);
        if (full) {
            if (in_fraction) {
                sticky = sticky || digit != 0;
            } else {
                integer_overflow = true;
            }
            continue;
        }
        (void)magnitude.mul_small(10);
        (void)magnitude.add(Wide(digit));
        if (in_fraction) ++scale;
    }
    if (!any_digit) return std::unexpected(DecimalError::InvalidText);
    if (integer_overflow) return std::unexpected(DecimalError::Overflow);
    return DecimalAccess::reduce(magnitude, negative, scale, sticky, DecimalRounding::HalfAwayFromZero);
}

std::string Decimal::to_string() const {
    char digits[48];
    std::size_t n = 0;
    u128 m = mantissa_;
    do {
        digits[n++] = static_cast<char>('0' + static_cast<int>(m % 10));
        m /= 10;
    } while (m != 0);
    while (n <= scale_) digits[n++] = '0';  // at least one integer digit
    std::string out;
    out.reserve(n + 2);
    if (negative_) out.push_back('-');
    for (std::size_t i = n; i-- > 0;) {
        out.push_back(digits[i]);
        if (i == scale_ && i != 0) out.push_back('.');
    }
    return out;
}

double Decimal::to_f64() const noexcept {
    // Both the mantissa and the power of ten are exact floats here, and one division rounds correctly to the
    // nearest, as parsing the text does.
    constexpr std::array<double, 23> exact_pow10 = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (mantissa_ <= (static_cast<u128>(1) << 53) && scale_ < exact_pow10.size()) {
        const double magnitude = static_cast<double>(static_cast<std::uint64_t>(mantissa_)) / exact_pow10[scale_];
        return negative_ ? -magnitude : magnitude;
    }
    const std::string text = to_string();
    double value = 0.0;
    // Always succeeds: the text is a plain decimal number well inside the float range.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

Decimal Decimal::operator-() const noexcept { return DecimalAccess::make(mantissa_, !negative_, scale_); }

Decimal Decimal::abs() const noexcept { return DecimalAccess::make(mantissa_, false, scale_); }

Decimal Decimal::normalize() const noexcept {
    u128 m = mantissa_;
    std::uint32_t s = scale_;
    while (s > 0 && m % 10 == 0) {
        m /= 10;
        --s;
    }
    return DecimalAccess::make(m, negative_, s);
}

Decimal Decimal::trunc_dp(std::uint32_t decimals) const noexcept {
    return round_dp(decimals, DecimalRounding::TowardZero);
}

Decimal Decimal::round_dp(std::uint32_t decimals, DecimalRounding rounding) const noexcept {
    if (decimals >= scale_) return *this;
    const u128 divisor = pow10_u128(scale_ - decimals);
    const u128 quotient = mantissa_ / divisor;
    const u128 remainder = mantissa_ % divisor;
    const u128 half = divisor / 2;
    bool up = false;
    switch (rounding) {
        case DecimalRounding::HalfAwayFromZero: up = remainder >= half; break;
        case DecimalRounding::HalfEven: up = remainder > half || (remainder == half && (quotient & 1) != 0); break;
        case DecimalRounding::TowardZero: up = false; break;
    }
    // quotient <= (2^96 - 1) / 10, so adding one stays in range
    return DecimalAccess::make(quotient + (up ? 1 : 0), negative_, decimals);
}

std::expected<Decimal, DecimalError> Decimal::checked_add(const Decimal& other) const noexcept {
    return DecimalAccess::add_signed(*this, other, other.negative_);
}

std::expected<Decimal, DecimalError> Decimal::checked_sub(const Decimal& other) const noexcept {
    return DecimalAccess::add_signed(*this, other, !other.negative_ && other.mantissa_ != 0);
}

std::expected<Decimal, DecimalError> Decimal::checked_mul(const Decimal& other) const noexcept {
    // 96 × 96 bits, in three 32-bit pieces of `other`: at most 192 bits.
    Wide result;
    u128 rest = other.mantissa_;
    for (std::size_t piece = 0; piece < 3; ++piece) {
        Wide part(mantissa_);
        (void)part.mul_small(static_cast<std::uint32_t>(rest));
        part.shift_left_limbs(piece);
        (void)result.add(part);
        rest >>= 32;
    }
    return DecimalAccess::reduce(result, negative_ != other.negative_, scale_ + other.scale_, false,
                                 DecimalRounding::HalfAwayFromZero);
}

std::expected<Decimal, DecimalError> Decimal::checked_div(const Decimal& other) const noexcept {
    if (other.mantissa_ == 0) return std::unexpected(DecimalError::DivisionByZero);
    const bool negative = negative_ != other.negative_;
    if (mantissa_ == 0) return Decimal{};
    // Quotient at scale 29: one digit more than kept, so the rounding below sees it; the remainder is the rest.
    const std::uint32_t k = 29 + other.scale_ - scale_;  // 1..57
    Wide numerator(mantissa_);
    (void)numerator.mul_pow10(k);  // < 2^96 × 10^57, fits
    const u128 remainder = numerator.divmod(other.mantissa_);
    auto result = DecimalAccess::reduce(numerator, negative, 29, remainder != 0, DecimalRounding::HalfAwayFromZero);
    if (!result) return result;
    return result->normalize();
}

bool operator==(const Decimal& a, const Decimal& b) noexcept { return (a <=> b) == 0; }

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) noexcept {
    const bool a_neg = a.negative_ && a.mantissa_ != 0;
    const bool b_neg = b.negative_ && b.mantissa_ != 0;
    if (a.mantissa_ == 0 && b.mantissa_ == 0) return std::strong_ordering::equal;
    if (a_neg != b_neg) return a_neg ? std::strong_ordering::less : std::strong_ordering::greater;
    const auto magnitude = DecimalAccess::compare_magnitude(a, b);
    return a_neg ? 0 <=> magnitude : magnitude;
}

namespace {

// `exact` of the two values' decimals, or `plain` where either has none or the result does not fit.
double decimal_or_float(double a, double b,
                        std::expected<Decimal, DecimalError> (Decimal::*exact)(const Decimal&) const noexcept,
                        double plain) noexcept {
    const auto x = Decimal::from_f64(a);
    const auto y = Decimal::from_f64(b);
    if (x && y) {
        if (auto d = ((*x).*exact)(*y)) return d->to_f64();
    }
    return plain;
}

}  // namespace

double decimal_difference(double a, double b) noexcept { return decimal_or_float(a, b, &Decimal::checked_sub, a - b); }

double decimal_sum(double a, double b) noexcept { return decimal_or_float(a, b, &Decimal::checked_add, a + b); }

double decimal_product(double a, double b) noexcept { return decimal_or_float(a, b, &Decimal::checked_mul, a * b); }

}  // namespace zq_core::utils
