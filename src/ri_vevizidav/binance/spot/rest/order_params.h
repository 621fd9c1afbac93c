#pragma once

// The query parameters of one placement, after the checks against the symbol's rules (the failures are the
// messages of the checks; nothing is sent):
// - a take-profit or stop-loss among the extras is refused (refuse_protection): Binance takes none with an order;
// - the pair must be a listed symbol, with MARKET_LOT_SIZE, PRICE_FILTER, LOT_SIZE and NOTIONAL filters;
// - the quantity lies within LOT_SIZE (and MARKET_LOT_SIZE for market orders), and quantity × price reaches the
//   NOTIONAL minimum;
// - "quantity" is the quantity truncated to the LOT_SIZE step, buys and sells alike; an extra "quoteOrderQty" on a
//   market order replaces it;
// - `LimitMaker`, and a post-only `Limit`, go out as "LIMIT_MAKER" with price and no "timeInForce"; stops as
//   "STOP_LOSS"/"STOP_LOSS_LIMIT" (a buy triggered up or a sell triggered down) or "TAKE_PROFIT"/
//   "TAKE_PROFIT_LIMIT", with "stopPrice"; the limit kinds add price and "timeInForce";
// - "newOrderRespType" "ACK" is refused: its answer lacks the fields of a placed order.

#include <expected>

#include "ri_vevizidav/binance/signing.h"
#include "ri_vevizidav/binance/spot/rest/client.h"
#include "ri_vevizidav/binance/spot/rest/market.h"

namespace ri_vevizidav::binance::spot::rest {

Result<QueryParams> order_params(const SymbolTable& symbols, const zq_core::domain::OrderRequest& request,
                                 const MarketTable& market);

// The open-orders filters of the caller's extras (market.h); a "limit" that is no whole number from 1 to 1000 is
// refused.
Result<void> add_open_order_filters(QueryParams& params, const ExtraParams& extra_params);

}  // namespace ri_vevizidav::binance::spot::rest
