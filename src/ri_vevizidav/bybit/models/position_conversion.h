#pragma once

// Bybit positions (REST list entries and private-stream entries) as unified positions. The instrument is
// looked up in the client's unified symbol table by Bybit's name for it. The value is in the pair's quote currency:
// Bybit's position value, except on the inverse market, whose figure is in the coin: there the contracts' face
// value, 1 USD each (the size).

#include <expected>

#include "ri_vevizidav/bybit/models/position.h"
#include "ri_vevizidav/bybit/models/symbol_info_conversion.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::bybit::models {

// Position side from index and side text: 0 with Buy/Sell is one-way, 1 or 2 hedge; "None" or "" is closed
// whatever the index; anything else fails with "invalid position index: " + the index.
std::expected<zq_core::domain::PositionSide, zq_core::domain::GeneralError> position_side(std::uint8_t position_index,
                                                                                          std::string_view side);
// Trade mode 0 is cross, 1 isolated; anything else fails with "invalid trade mode: " + the mode.
std::expected<zq_core::domain::PositionMargin, zq_core::domain::GeneralError> position_margin(std::uint8_t trade_mode);

// A position of the REST list. Checks side, then margin, then the symbol ("cannot find symbol info for symbol: "
// + symbol). The pair is the table entry's, also for options. A leverage that is absent, zero or negative
// counts as 1, so the initial margin (size x average price / leverage) stays finite.
std::expected<zq_core::domain::UnifiedPosition, zq_core::domain::GeneralError> to_unified_position(
    const PositionInfo& position, zq_core::domain::Exchange exchange, const SymbolInfoMap& symbols);

// A position of the private stream. Checks the symbol first ("Cannot find symbol info for " + symbol +
// " in exchange " + exchange), then side and margin. For BybitOption the pair's quote is the instrument's
// delivery day, strike and C/P (5JAN24-40000-P); an entry without option details fails with
// "invalid option info: " + the symbol. Leverage as for the REST position.
std::expected<zq_core::domain::UnifiedPosition, zq_core::domain::GeneralError> to_unified_position(
    const Position& position, zq_core::domain::Exchange exchange, const SymbolInfoMap& symbols);

}  // namespace ri_vevizidav::bybit::models
