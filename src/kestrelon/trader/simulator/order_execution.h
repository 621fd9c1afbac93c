#pragma once

// The simulated market of the local trader: the pass in which a symbol's candle acts on its booked orders, the
// fill step with what a fill brings (an entry's exits, the end of an exit's sibling and of the exits of a position
// that is gone), the execution of an order just booked, and the end of an order that leaves unfilled. Synchronous;
// the caller holds the trader alone. The rules are written down in docs/local-trader.md. Log target
// "kestrelon::trader::local_trader".

#include <optional>
#include <string>

#include "kestrelon/trader/market.h"
#include "kestrelon/trader/order.h"
#include "kestrelon/trader/runtime_trader.h"
#include "kestrelon/trader/simulator/market_clock.h"
#include "kestrelon/trader/simulator/order_pool.h"
#include "kestrelon/trader/simulator/seen_ranges.h"

namespace kestrelon::trader {

// What order handling works on: the trader's book, its two event senders and its clock, read once: `now` is the
// moment of the whole operation.
struct ExecutionContext {
    LocalTraderState local;
    const OrderUpdateSender& order_updates;
    const TradeSender& trades;
    const MarketClock& clock;
    UtcTime now = clock.now();
};

// What a symbol's market traded since the orders were booked: the candle's open, low, high and volume, or, without
// a candle, the last price (as all four prices) and volume.
struct TradedRange {
    double open = 0.0;
    double low = 0.0;
    double high = 0.0;
    double volume = 0.0;
    bool from_candle = false;
};

// Fails for a candle whose low or high is missing, or whose open, low, high or volume is no finite number; a
// candle without an open opens at its close.
TraderResult<TradedRange> traded_range(const MarketData& market);

// Whether the range reaches a stop key or lies beyond it in the key's direction: a rising key's trigger when the high
// is at or above it, a falling key's when the low is at or below it (a candle that gapped through the trigger reaches
// it too); a key reached either way is reached by every range. Without a candle the last price is the whole range.
bool stop_key_triggers(const StopKey& key, const TradedRange& range);

// The price a stop-market order the range triggers fills at: its trigger, or the range's open when the range opened
// beyond the trigger in the key's direction (it gapped through it); the open for a key reached either way. It lies
// in the range.
double stop_fill_price(const StopKey& key, const TradedRange& range);

// The Created update of an order request on `exchange`: its symbol, type, side, time in force, size, client order
// id and reduce-only flag. The caller adds the price, the times, the fill and the position mode.
zq_core::domain::UnifiedOrderUpdate request_update(const OrderRequest& request, zq_core::domain::Exchange exchange);

// The candle's pass over the symbol's orders placed at or before the candle's start, in booking order: first the
// stop orders it triggers (a stop-market order then fills at stop_fill_price), then the resting market and limit
// orders it reaches, their fills together at most the candle's volume.
TraderResult<void> handle_order_execution(ExecutionContext& context, const CurrencyPair& symbol);

// The part of a coarser candle of the symbol that is behind its market (market_clock.h; `read`, its snapshot:
// MarketData::from_candle) which the finer candles inside it did not show (`seen`: what they traded), at its close,
// now. Where the candle's low is below what they traded, that part traded at the low: it acts as a candle does on
// the buy limits and falling stops placed by its start that the low reaches, the rest of one the finer candles filled
// in part included; likewise above for sell limits and rising stops. It fills for at most the candle's volume less
// the symbol's fills since it began, stamped with the market's time; a triggered stop-market order fills on that part
// too. A market order's later part is reached by every candle, the finer ones included, and is not taken.
TraderResult<void> handle_unseen_part(ExecutionContext& context, const CurrencyPair& symbol, const MarketData& read,
                                      const PriceReach& seen);

// The symbol's candle that closed at the moment `now`, on which a market order placed now fills: the market's
// candle, or its later close (trader/market.h); none when neither closed then. Fails as `traded_range`.
struct ClosedCandle {
    TradedRange range;
    bool later_close = false;
};
TraderResult<std::optional<ClosedCandle>> closed_at_moment(const MarketData& market, UtcTime now);

// What the order just booked under `id` does at once: a market order fills at its price, kept inside the range of
// its symbol's candle that closed at this moment (the market's candle, or its later close), for at most what that
// candle has left to fill, stamped with the market's time; without such a candle it waits for its symbol's first
// candle that begins at or after it, and fills at that candle's open. Other orders wait for the next candle.
TraderResult<void> execute_new_order(ExecutionContext& context, OrderPool& pool, const std::string& id);

// Takes the order out of the pool unfilled (or partly filled) and publishes its Cancelled update. False when the
// pool holds no such order.
bool cancel_booked(ExecutionContext& context, OrderPool& pool, const std::string& id);

// Verifies, books or records, publishes and executes one order update handed in from outside.
TraderResult<void> handle_order_update(ExecutionContext& context, zq_core::domain::UnifiedOrderUpdate update);

}  // namespace kestrelon::trader
