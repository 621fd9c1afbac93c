#pragma once

// KuCoin's private-stream records in the unified forms: a futures position (the contract found by its own "symbol")
// and a spot balance change.

#include <expected>
#include <string_view>

#include "ri_vevizidav/kucoin/models/conversion.h"
#include "ri_vevizidav/kucoin/models/ws_position.h"
#include "ri_vevizidav/kucoin/models/ws_wallet.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/unified_account.h"

namespace ri_vevizidav::kucoin::models {

// How a market counts a position's size.
enum class PositionSize : std::uint8_t {
    // |"currentQty"| lots of the contract (the coin-margined ones): the value is their face value in USD, lots x
    // |multiplier| (its `quanto_multiplier`, 1 when it has none)
    Lots,
    Multiplied  // |"currentQty"| x the contract's multiplier (its `quanto_multiplier`, 1 when it has none)
};

// The contract's pair; the size as `size` says, never negative, the side from the sign of "currentQty" (0: Closed);
// the value as `size` says or |"currentCost"| (KuCoin signs it like the position), "posMargin" as the initial
// margin, "realLeverage" as the leverage, the margin mode
// from "crossMode", "openingTimestamp" (milliseconds) as the time. Fails with "Symbol <symbol> not found" for a
// contract the table lacks, and with the time's error for a timestamp beyond the dates the core can hold.
std::expected<zq_core::domain::UnifiedPosition, zq_core::domain::GeneralError> to_unified_position(
    const PositionData& position, zq_core::domain::Exchange exchange, const SymbolInfoMap& contracts,
    PositionSize size);

// The account a balance change is of: "relationEvent" up to its first "." ("trade" of "trade.hold").
std::string_view wallet_account(const WalletInfo& info);

// "total" and "available" with "hold" as the initial margin.
zq_core::domain::UnifiedBalance to_unified_balance(const WalletPush& push, zq_core::domain::Exchange exchange);

}  // namespace ri_vevizidav::kucoin::models
