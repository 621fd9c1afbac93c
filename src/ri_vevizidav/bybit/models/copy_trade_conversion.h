#pragma once

// The copy-trading records as unified records.

#include <expected>
#include <vector>

#include "ri_vevizidav/bybit/models/copy_trade.h"
#include "ri_vevizidav/bybit/models/symbol_info_conversion.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/unified_account.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::bybit::models {

// One order per entry, in list order, each with the whole list as `orig`: the symbol as Bybit writes it, price,
// "leavesQty" (else "qty"), time in force, the side ("buy"/"sell" in any case, else "Unknown order side: " +
// the text) and the exchange BybitLinear.
std::expected<std::vector<zq_core::domain::UnifiedOrder<CopyTradeOrderList>>, zq_core::domain::GeneralError>
to_unified_orders(const CopyTradeOrderList& list);

// The position side from "positionIndex" and "side" ("invalid position index: " + the index for a pair of no
// meaning), the pair of its symbol's entry ("cannot find symbol info for symbol: " + symbol), leverage 1 when
// none is given, the initial margin size x entry price / leverage.
std::expected<zq_core::domain::UnifiedPosition, zq_core::domain::GeneralError> to_unified_position(
    const CopyTradePosition& position, zq_core::domain::Exchange exchange, const SymbolInfoMap& symbols);

// The wallet as one BybitCopyTrade balance (an absent wallet balance is 0).
zq_core::domain::UnifiedBalance to_unified_balance(const CopyTradeBalance& balance);

}  // namespace ri_vevizidav::bybit::models
