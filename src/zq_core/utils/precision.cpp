#include "zq_core/utils/precision.h"

#include <string_view>

#include <fmt/core.h>

#include "platform/log/log.h"
#include "platform/text/float.h"
#include "zq_core/utils/decimal.h"

namespace zq_core::utils {

namespace {

constexpr std::string_view precision_log_target = "zq_core::utils::precision";

PrecisionError conversion_failure(double value) {
    PrecisionError error(fmt::format("Failed to convert {} into Decimal", platform::text::float_display(value)));
    KN_LOG_ERROR(precision_log_target, "{}", error.message());
    return error;
}

}  // namespace

std::expected<double, PrecisionError> truncate_to_precision(double value, std::uint32_t precision) {
    const auto decimal = Decimal::from_f64(value);
    if (!decimal) return std::unexpected(conversion_failure(value));
    // Cutting the digits directly is what multiplying by 10^precision, truncating and dividing back gives,
    // without the intermediate product that could leave the decimal range.
    return decimal->trunc_dp(precision).to_f64();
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
