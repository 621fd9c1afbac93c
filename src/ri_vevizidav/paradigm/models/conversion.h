#pragma once

// Paradigm's records in unified form. An order answer supplies only its id: the other unified fields of a placement
// or replacement come from the request. A strategy's symbol information takes its pair from the first leg, its
// precisions from its tick and order sizes, its minimum from the block size; a strategy that cannot give one (no
// legs, a size without decimals) is left out of the table with a WARN naming it. Order books are keyed by strategy,
// not pair: every snapshot carries the pair NOT/REQUIRED, the local time and `flag` true.

#include <expected>
#include <vector>

#include "ri_vevizidav/paradigm/models/order.h"
#include "ri_vevizidav/paradigm/models/order_book.h"
#include "ri_vevizidav/paradigm/models/strategies.h"
#include "zq_core/client/rest/symbol_tables.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/symbol_info.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::paradigm::models {

using zq_core::domain::Exchange;
using zq_core::domain::UnifiedOrder;

UnifiedOrder<CreateOrderResult> to_unified_order(const CreateOrderResult& result,
                                                 const zq_core::domain::OrderRequest& request, Exchange exchange);
UnifiedOrder<ReplaceOrderResult> to_unified_order(const ReplaceOrderResult& result,
                                                  const zq_core::domain::ReplaceOrderRequest& request,
                                                  Exchange exchange);
std::vector<UnifiedOrder<OrderResult>> to_unified_orders(std::vector<OrderResult> orders, Exchange exchange);
UnifiedOrder<CancelOrderResult> to_unified_order(const CancelOrderResult& result, Exchange exchange);

// "Strategy <name> has no legs", or the precision's error.
std::expected<zq_core::domain::UnifiedSymbolInfo, zq_core::domain::GeneralError> to_unified_symbol_info(
    const StrategiesResult& strategy, Exchange exchange);
// Every strategy that converts, under its name (a later one replaces an earlier one of the same name).
zq_core::client::rest::UnifiedSymbolTable to_unified_symbol_info(const std::vector<StrategiesResult>& strategies,
                                                                 Exchange exchange);

std::expected<zq_core::domain::UnifiedOrderBookSnapshot, zq_core::domain::GeneralError> to_unified_order_book(
    const OrderBookSnapshot& snapshot, Exchange exchange);

}  // namespace ri_vevizidav::paradigm::models
