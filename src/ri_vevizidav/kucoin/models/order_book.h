#pragma once

// KuCoin's level-2 order book (GET "/api/v3/market/orderbook/level2"): the sequence, the time and the price levels,
// each a pair of number texts [price, size]. The sequence and both sides are required; the time, which the unified
// book does not carry, is 0 when left out.

#include <cstdint>
#include <vector>

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::kucoin::models {

struct Level {
    double price = 0;
    double size = 0;

    friend bool operator==(const Level&, const Level&) = default;
};

struct OrderBookSnapshot {
    std::uint64_t sequence = 0;
    std::uint64_t time = 0;
    std::vector<Level> bids;
    std::vector<Level> asks;

    friend bool operator==(const OrderBookSnapshot&, const OrderBookSnapshot&) = default;
};

}  // namespace ri_vevizidav::kucoin::models

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::Level> {
    using T = ri_vevizidav::kucoin::models::Level;
    static constexpr auto description =
        json::record<T>("Level", json::field(&T::price, "price").with<zq_core::utils::FromStr>(),
                        json::field(&T::size, "size").with<zq_core::utils::FromStr>());
};

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::OrderBookSnapshot> {
    using T = ri_vevizidav::kucoin::models::OrderBookSnapshot;
    static constexpr auto description = json::record<T>(
        "OrderBookSnapshot", json::field(&T::sequence, "sequence").with<zq_core::utils::StringOrU64>(),
        json::field(&T::time, "time").defaulted(), json::field(&T::bids, "bids"), json::field(&T::asks, "asks"));
};
