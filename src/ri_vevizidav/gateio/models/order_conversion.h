#pragma once

// Gate.io futures orders in unified form, the record kept beside the unified fields. The quantity is |size| times
// the contract's quanto multiplier (the unit orders are placed in); the type is Market when the price is 0, else
// Limit; a close order (size 0) takes its side from "auto_size" (close_long Sell, close_short Buy), else none.

#include <expected>
#include <string>
#include <unordered_map>

#include "ri_vevizidav/gateio/models/order.h"
#include "zq_core/client/rest/symbol_tables.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::gateio::models {

// "Cannot find symbol info for <contract> in exchange <exchange's display text>" for a contract the table lacks.
template <OrderAnswer Answer>
std::expected<zq_core::domain::UnifiedOrder<FuturesOrder<Answer>>, zq_core::domain::GeneralError> to_unified_order(
    const FuturesOrder<Answer>& record, zq_core::domain::Exchange exchange,
    const zq_core::client::rest::UnifiedSymbolTable& symbols);

// What a listed contract order has filled, in the unit of its quantity: its size less what is left of it (in
// contracts, exactly in decimal; either signed), times the contract's `multiplier`, as its quantity is.
double filled_contracts(double size, double left, double multiplier);

// A placed order whose raw record is the placement's (a plain order, or the trigger order's id).
using PlacedUnifiedOrder = zq_core::domain::UnifiedOrder<PlacedOrder>;

}  // namespace ri_vevizidav::gateio::models
