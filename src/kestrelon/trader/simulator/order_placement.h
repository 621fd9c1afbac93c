#pragma once

// Placing and cancelling orders on the local trader. A placement books the new order, stamped with the moment it
// was placed at, and executes it alone: a market order fills at once at the close of a candle of its symbol that
// closed at that moment, every other order waits for its symbol's next candle (order_execution.h). Log target
// "kestrelon::trader::local_trader".

#include "kestrelon/trader/order_checks.h"
#include "kestrelon/trader/simulator/order_execution.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/order_response.h"

namespace kestrelon::trader {

// Cuts quantity (unless kept) and price to the symbol's precision and books the order: with a "stop_price" extra
// parameter as a stop order at that trigger, rising or falling from the market's price at placement; with
// "takeProfit" / "stopLoss" extra parameters as an entry whose fills bring their exits. A client order id already
// booked for the symbol is refused, and so is an order for a symbol of which no price is known yet (neither a candle
// nor the warm-up's last close, `known_price`); a market order stands at that price unless it names its own.
TraderResult<zq_core::domain::OrderResponse> place_order(ExecutionContext& context, OrderRequest request,
                                                         QuantityCut quantity_cut = QuantityCut::ToStep);

// Cancels an unfilled or partly filled order by client order id: it leaves the pool with its Cancelled update.
TraderResult<zq_core::domain::OrderResponse> cancel_order(ExecutionContext& context,
                                                          const zq_core::domain::CancelOrderRequest& request);

}  // namespace kestrelon::trader
