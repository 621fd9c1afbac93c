#pragma once

// The order-pool bookkeeping of the local trader: booking new orders with their balance reservation,
// recording fills (by increment) with the money they move, and taking entries out of the pool. The rules are
// written down in docs/local-trader.md. Log target "kestrelon::trader::local_trader".

#include <optional>
#include <string>

#include "kestrelon/trader/order.h"
#include "kestrelon/trader/runtime_trader.h"
#include "kestrelon/trader/trader_events.h"
#include "kestrelon/trader/trader_state.h"
#include "platform/async/broadcast.h"
#include "zq_core/domain/order_update.h"

namespace kestrelon::trader {

using OrderUpdateSender = EventSender<zq_core::domain::UnifiedOrderUpdate>;
using TradeSender = EventSender<Trade>;

inline constexpr std::string_view invalid_reduce_only = "Invalid reduce-only order. Order may increase position size";

// The quantity an entry has filled: the exact decimal sum of its trades.
double filled_quantity(const OrderPoolState& entry);

// The quantity an order of `side` could close now: in one-way mode the net position when it is on the other
// side (else 0), in hedge mode the leg a reduce-only order reduces (else 0).
TraderResult<double> closable_quantity(const TraderState& state, const CurrencyPair& symbol, OrderSide side,
                                       bool reduce_only);

// Whether an order of `side` on the state's market sells only what is held, as a reduce-only order closes only what
// is open: a sell on a spot market, whose account holds coins and has nothing to sell short.
bool sells_only_held(const TraderState& state, OrderSide side);

// Why a sell on a spot market beyond the holding is refused at placement: "Order refused: a sell of 0.2 BTC on
// bybit_spot is more than the 0.05 BTC held: a spot account sells only what it holds". None when it is within it.
TraderResult<void> check_spot_sell(const TraderState& state, const OrderRequest& request);

// Books the update's order when its client order id is not in the pool; otherwise records the fill it
// reports (its `filled_size` beyond what the entry already filled), moves the money and the entry's stage and
// publishes the trade. Fails only for a refused reduce-only order, a symbol without market data or history,
// or a value with no decimal form; nothing is changed then. `filled_at`: the moment the fill happened, where that is
// not the close of a candle of the symbol's shortest interval from its stamp; its trade keeps it.
TraderResult<void> execute_pending_orders(TraderState& state, OrderPool& pool,
                                          const zq_core::domain::UnifiedOrderUpdate& update, const TradeSender& trades,
                                          std::optional<platform::text::UtcTime> filled_at = std::nullopt);

// Takes the entry out of the pool with whatever it did not fill: its reservation goes back to the balance and its
// active order goes too. False when the pool has no such entry. (Announcing it is the caller's: see cancel_booked.)
bool remove_unfilled(TraderState& state, OrderPool& pool, const std::string& client_order_id);

}  // namespace kestrelon::trader
