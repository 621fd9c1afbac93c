/*
 * Turns the raw numbers of symbol records into unified forms: step sizes into decimal counts,
 * millisecond counts into UTC times and contract volumes into quantity bounds. The two converters
 * test the range before they narrow a value and return a failure as text; the bounds setter writes
 * into the caller's entry.
 */
#include "ri_vevizidav/binance/models/symbol_table.h"

#include <limits>

#include "zq_core/utils/decimal.h"
#include "zq_core/utils/precision.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::binance::models {

std::expected<std::uint8_t, zq_core::domain::GeneralError> step_decimals(double step, std::string_view field,
                                                                         std::string_view symbol) {
    const auto precision = zq_core::utils::get_precision(step);
    // The error side is tested first, as the value may be read only on success; 256 would wrap to
    // 0 in the cast below.
    if (!precision || *precision > 255) {
        std::string message = "Invalid ";
        message.append(field).append(" of ").append(symbol).append(": ");
        message.append(precision ? "too many decimals" : precision.error().message());
        return std::unexpected(zq_core::domain::GeneralError(std::move(message)));
    }
    return static_cast<std::uint8_t>(*precision);
}

std::expected<platform::text::UtcTime, zq_core::domain::GeneralError> time_of_millis(std::uint64_t millis,
                                                                                     std::string_view field,
                                                                                     std::string_view symbol) {
    auto failure = [&](std::string_view reason) {
        std::string message = "Invalid ";
        message.append(field).append(" of ").append(symbol).append(": ").append(reason);
        return std::unexpected(zq_core::domain::GeneralError(std::move(message)));
    };
    // Above the signed maximum the cast below would turn negative and give a time before 1970.
    if (millis > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return failure("out of range");
    }
    auto time = zq_core::utils::datetime_from_millis(static_cast<std::int64_t>(millis));
    if (!time) return failure(time.error().message());
    return *time;
}

void set_volume_bounds(zq_core::domain::UnifiedSymbolInfo& info, double min_volume, double max_volume, double unit) {
    // Volumes 1 and 1000 with a unit of 0.01 give bounds of 0.01 and 10.
    info.min_qty = zq_core::utils::decimal_product(min_volume, unit);
    info.max_qty = zq_core::utils::decimal_product(max_volume, unit);
    info.min_amount = 0.0;
    info.max_amount = std::numeric_limits<double>::max();
}

}  // namespace ri_vevizidav::binance::models
