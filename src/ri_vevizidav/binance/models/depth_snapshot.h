#pragma once

// The depth snapshot of the venues that take Binance's request form with a shorter answer (MEXC, Bitmart): the
// last update id and the levels, each a [price, quantity] pair of decimal texts (`Level`). Read only; the answer
// carries no symbol and no time, so its unified form takes the pair asked for and the time of the conversion.

#include <cstdint>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/order_book.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/market_data.h"

namespace ri_vevizidav::binance::models {

struct DepthSnapshot {
    std::uint64_t last_update_id = 0;
    std::vector<Level> bids;
    std::vector<Level> asks;
};

// The unified snapshot of the pair asked for: the levels in order, unsorted, without action; the last update id;
// the time of the conversion.
zq_core::domain::UnifiedOrderBookSnapshot into_unified(const DepthSnapshot& snapshot,
                                                       zq_core::domain::Exchange exchange,
                                                       const zq_core::domain::CurrencyPair& symbol);

}  // namespace ri_vevizidav::binance::models

template <>
struct platform::json::Describe<ri_vevizidav::binance::models::DepthSnapshot> {
    using T = ri_vevizidav::binance::models::DepthSnapshot;
    static constexpr auto description =
        json::record<T>("OrderBookSnapshot", json::field(&T::last_update_id, "lastUpdateId"),
                        json::field(&T::bids, "bids"), json::field(&T::asks, "asks"));
};
