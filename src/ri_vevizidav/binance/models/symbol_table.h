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

// The UTC time of a millisecond count. A count the time type cannot hold (beyond the years 1677 to 2262) fails
// with "Invalid <field> of <symbol>: " and the reason, never stopping the program.
std::expected<platform::text::UtcTime, zq_core::domain::GeneralError> time_of_millis(std::uint64_t millis,
                                                                                     std::string_view field,
                                                                                     std::string_view symbol);

}  // namespace ri_vevizidav::binance::models
