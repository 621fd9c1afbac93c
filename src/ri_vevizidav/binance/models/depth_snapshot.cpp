/*
 * Turns a bare depth answer into the unified order book, taking from the caller the exchange and
 * pair that the answer does not name.
 */
#include "ri_vevizidav/binance/models/depth_snapshot.h"

#include <chrono>

namespace ri_vevizidav::binance::models {

zq_core::domain::UnifiedOrderBookSnapshot into_unified(const DepthSnapshot& snapshot,
                                                       zq_core::domain::Exchange exchange,
                                                       const zq_core::domain::CurrencyPair& symbol) {
    zq_core::domain::UnifiedOrderBookSnapshot out;
    out.last_update_id = snapshot.last_update_id;
    out.symbol = symbol;
    out.exchange = exchange;
    // The cast fixes the unit at nanoseconds, because the native tick of system_clock differs
    // between standard libraries.
    out.timestamp = std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
    out.bids = unified_levels(snapshot.bids);
    out.asks = unified_levels(snapshot.asks);
    return out;
}

}  // namespace ri_vevizidav::binance::models
