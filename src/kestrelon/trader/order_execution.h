#pragma once

// The simulated market of the local trader: the pass that triggers a symbol's stop orders and fills its
// reached orders against the current market data, and the handling of one order update (book, publish,
// execute). Synchronous; the caller holds the trader alone. Log target "kestrelon::trader::local_trader".

#include "kestrelon/trader/market.h"
#include "kestrelon/trader/order.h"
#include "kestrelon/trader/order_pool.h"
#include "kestrelon/trader/runtime_trader.h"

namespace kestrelon::trader {

// What order handling works on: the trader's book and its two event senders.
struct ExecutionContext {
    LocalTraderState local;
    const OrderUpdateSender& order_updates;
    const TradeSender& trades;
};

// Whether the market data reaches a stop key: with a candle, low <= trigger <= high; without one, the last
// price at or beyond the trigger in the key's direction. Fails for a candle whose low or high is missing or
// no finite number.
TraderResult<bool> stop_key_triggers(const StopKey& key, const MarketData& market);

// One pass over the symbol: triggered stop orders become market or limit orders, reached orders are filled
// for at most the offered volume, filled orders leave the pool.
// The Created update of an order request on `exchange`: its symbol, type, side, time in force, size, client order
// id and reduce-only flag. The caller adds the price, the times, the fill and the position mode.
zq_core::domain::UnifiedOrderUpdate request_update(const OrderRequest& request, zq_core::domain::Exchange exchange);

TraderResult<void> handle_order_execution(ExecutionContext& context, const CurrencyPair& symbol);

// Verifies, books or records, publishes and executes one order update (placement hands in the new order's).
TraderResult<void> handle_order_update(ExecutionContext& context, zq_core::domain::UnifiedOrderUpdate update);

}  // namespace kestrelon::trader
