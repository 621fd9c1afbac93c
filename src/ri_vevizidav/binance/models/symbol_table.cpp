#include "ri_vevizidav/binance/models/symbol_table.h"

#include <limits>

#include "zq_core/utils/time.h"

namespace ri_vevizidav::binance::models {

std::expected<platform::text::UtcTime, zq_core::domain::GeneralError> time_of_millis(std::uint64_t millis,
                                                                                     std::string_view field,
                                                                                     std::string_view symbol) {
    auto failure = [&](std::string_view reason) {
        std::string message = "Invalid ";
        message.append(field).append(" of ").append(symbol).append(": ").append(reason);
        return std::unexpected(zq_core::domain::GeneralError(std::move(message)));
    };
    if (millis > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return failure("out of range");
    }
    auto time = zq_core::utils::datetime_from_millis(static_cast<std::int64_t>(millis));
    if (!time) return failure(time.error().message());
    return *time;
}

}  // namespace ri_vevizidav::binance::models
