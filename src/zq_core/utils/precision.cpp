#include "zq_core/utils/precision.h"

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

}  // namespace

std::expected<double, PrecisionError> truncate_to_precision(double value, std::uint32_t precision) {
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
            if (below <= float_noise * std::fabs(value) && 2 * below < std::fabs(step->to_f64())) {
                return boundary->to_f64();
            }
        }
    }
    return cut.to_f64();
}

std::expected<std::uint32_t, PrecisionError> get_precision(double step) {
    if (step == 0.0) return 0U;
    const auto decimal = Decimal::from_f64(step);
    // A nonzero step that became zero is below the smallest decimal unit: it has no countable decimals.
    if (!decimal || decimal->is_zero()) return std::unexpected(conversion_failure(step));
    // The count of decimal places is the scale once trailing zeros are gone (a whole number has scale 0).
    return decimal->normalize().scale();
}

}  // namespace zq_core::utils
