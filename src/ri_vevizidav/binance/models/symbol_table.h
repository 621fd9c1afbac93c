#pragma once

// The symbol-information table every Binance client keeps (exchange symbol text to unified trading rules), and
// the time fields of Binance records as UTC times.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/text/datetime.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/symbol_info.h"

namespace ri_vevizidav::binance::models {

using SymbolInfoMap = std::unordered_map<std::string, zq_core::domain::UnifiedSymbolInfo>;

// The decimal places of a tick or step size (0.01 gives 2): the precision of prices and quantities. A size the
// decimal helpers cannot take fails with "Invalid <field> of <symbol>: " and the reason.
std::expected<std::uint8_t, zq_core::domain::GeneralError> step_decimals(double step, std::string_view field,
                                                                         std::string_view symbol);

// The UTC time of a millisecond count. A count the time type cannot hold (beyond the years 1677 to 2262) fails
// with "Invalid <field> of <symbol>: " and the reason, never stopping the program.
std::expected<platform::text::UtcTime, zq_core::domain::GeneralError> time_of_millis(std::uint64_t millis,
                                                                                     std::string_view field,
                                                                                     std::string_view symbol);

// A futures contract's volumes (the least and most contracts an order takes) as the bounds of the unified quantity,
// in the unit its market's orders take (`unit`: the contract size where they take coins, 1 where they count
// contracts), and no bound on an order's value (0 to the largest double): what the venues of Binance's request form
// that list volumes give (MEXC's and Bitmart's futures).
void set_volume_bounds(zq_core::domain::UnifiedSymbolInfo& info, double min_volume, double max_volume, double unit);

}  // namespace ri_vevizidav::binance::models
