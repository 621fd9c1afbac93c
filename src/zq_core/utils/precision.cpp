#include "zq_core/utils/precision.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <fmt/core.h>

#include "platform/log/log.h"
#include "platform/text/float.h"
#include "zq_core/utils/decimal.h"

namespace zq_core::utils {

namespace {

constexpr std::string_view precision_log_target = "zq_core::utils::precision";

// How far below a step boundary, relative to its magnitude, a value still books that boundary: 1e-15 is 4.5 to 9
// units in the last place of a double, what a few float operations leave, and far below what any decimal step of
// a price or quantity tells apart.
constexpr double float_noise = 1e-15;

PrecisionError conversion_failure(double value) {
    PrecisionError error(fmt::format("Failed to convert {} into Decimal", platform::text::float_display(value)));
    KN_LOG_ERROR(precision_log_target, "{}", error.message());
    return error;
}

// The value cut to `precision` decimals as truncate_to_precision states, as the exact decimal.
std::expected<Decimal, PrecisionError> cut_to_decimals(double value, std::uint32_t precision) {
    // The float's own exact value, so that the rule below is the same at every magnitude (the shortened decimal of
    // from_f64 keeps 15 or 16 digits depending on the leading ones, and with them decides which side of a boundary
    // a value a few units in the last place below it falls).
    const auto exact = Decimal::from_f64_exact(value);
    if (!exact) return std::unexpected(conversion_failure(value));
    // Cutting the digits directly is what multiplying by 10^precision, truncating and dividing back gives,
    // without the intermediate product that could leave the decimal range.
    const Decimal cut = exact->trunc_dp(precision);
    if (precision < exact->scale()) {
        // The step boundary just beyond the cut (away from zero) is booked when the value lies below it by float
        // noise only, and nearer to it than to the cut: where a step is a few units in the last place (a step of
        // 1e-6 near 1e9), noise reaches across most of a step, and 999999999.999999 is not 1000000000.
        const auto step = Decimal::from_parts(1, exact->is_sign_negative(), precision);
        const auto boundary = step ? cut.checked_add(*step) : std::unexpected(step.error());
        const auto gap = boundary ? boundary->abs().checked_sub(exact->abs()) : std::unexpected(boundary.error());
        if (gap) {
            const double below = gap->to_f64();
            if (below <= float_noise * std::fabs(value) && 2 * below < std::fabs(step->to_f64())) return *boundary;
        }
    }
    return cut;
}

// The step as a decimal (the one the float stands for), without trailing zeros: zero for a step of 0.
std::expected<Decimal, PrecisionError> step_decimal(double step) {
    if (step == 0.0) return Decimal();
    const auto decimal = Decimal::from_f64(step);
    // A nonzero step that became zero is below the smallest decimal unit: it has no countable decimals.
    if (!decimal || decimal->is_zero()) return std::unexpected(conversion_failure(step));
    return decimal->normalize();
}

constexpr unsigned __int128 pow10(std::uint32_t exponent) {
    unsigned __int128 power = 1;
    for (std::uint32_t i = 0; i < exponent; ++i) power *= 10;
    return power;
}

}  // namespace

std::expected<double, PrecisionError> truncate_to_precision(double value, std::uint32_t precision) {
    auto cut = cut_to_decimals(value, precision);
    if (!cut) return std::unexpected(std::move(cut.error()));
    return cut->to_f64();
}

std::expected<double, PrecisionError> truncate_to_step(double value, double step) {
    auto decimal = step_decimal(step);
    if (!decimal) return std::unexpected(std::move(decimal.error()));
    if (decimal->is_sign_negative()) {
        PrecisionError error(fmt::format("A step must not be negative, got {}", platform::text::float_display(step)));
        KN_LOG_ERROR(precision_log_target, "{}", error.message());
        return std::unexpected(std::move(error));
    }
    const std::uint32_t decimals = decimal->scale();
    auto cut = cut_to_decimals(value, decimals);
    if (!cut) return std::unexpected(std::move(cut.error()));
    // The step in units of its last decimal (0.5: 5 tenths; 0.01: 1 hundredth; 0: one whole); the cut value counted
    // in the same units is brought down to a whole number of steps.
    const unsigned __int128 step_units = decimal->is_zero() ? 1 : decimal->mantissa();
    if (step_units == 1) return cut->to_f64();
    const std::uint32_t rescale = decimals - std::min(cut->scale(), decimals);
    const unsigned __int128 factor = pow10(rescale);
    if (cut->mantissa() > Decimal::max_mantissa / factor) return std::unexpected(conversion_failure(value));
    const unsigned __int128 units = cut->mantissa() * factor;
    const auto multiple = Decimal::from_parts(units - units % step_units, cut->is_sign_negative(), decimals);
    if (!multiple) return std::unexpected(conversion_failure(value));
    return multiple->to_f64();
}

std::expected<std::uint32_t, PrecisionError> get_precision(double step) {
    auto decimal = step_decimal(step);
    if (!decimal) return std::unexpected(std::move(decimal.error()));
    // The count of decimal places is the scale once trailing zeros are gone (a whole number has scale 0).
    return decimal->scale();
}

}  // namespace zq_core::utils
