/*
 * Builds the unified snapshot from the venue's depth record, taking the market and the pair from
 * the caller.
 */
#include "ri_vevizidav/mexc/models/order_book.h"

#include <chrono>

namespace ri_vevizidav::mexc::models {

zq_core::domain::UnifiedOrderBookSnapshot into_unified(const OrderBookSnapshot& snapshot,
                                                       zq_core::domain::Exchange exchange,
                                                       const zq_core::domain::CurrencyPair& symbol) {
    zq_core::domain::UnifiedOrderBookSnapshot out;
    out.last_update_id = snapshot.last_update_id;
    out.symbol = symbol;
    out.exchange = exchange;
    // The depth record brings no time of its own, so the local clock stamps it; the cast fixes
    // nanoseconds, since the tick of `system_clock` differs between platforms.
    out.timestamp = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
    out.bids = binance::models::unified_levels(snapshot.bids);
    out.asks = binance::models::unified_levels(snapshot.asks);
    return out;
}

}  // namespace ri_vevizidav::mexc::models
