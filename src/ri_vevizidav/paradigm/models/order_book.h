#pragma once

// The order book of one Paradigm strategy ("/v1/fs/strategies/<id>/order-book"): its id (digits as text), its
// sequence number (also under "timestamp"), and its levels, amounts and prices as text; a level without an action
// is an update. The id, both sides and every level's amount and price are required; the sequence number, which the
// unified book does not carry, reads as zero when left out.

#include <cstdint>
#include <optional>
#include <vector>

#include "ri_vevizidav/paradigm/models/fields.h"
#include "zq_core/domain/symbol_info.h"

namespace ri_vevizidav::paradigm::models {

struct Level {
    std::optional<zq_core::domain::LevelAction> action;  // none: Update
    double amount_decimal = 0.0;
    double price = 0.0;

    friend bool operator==(const Level&, const Level&) = default;
};

struct OrderBookSnapshot {
    std::uint64_t id = 0;
    std::uint64_t seq_id = 0;
    std::vector<Level> bids;
    std::vector<Level> asks;

    friend bool operator==(const OrderBookSnapshot&, const OrderBookSnapshot&) = default;
};

}  // namespace ri_vevizidav::paradigm::models

template <>
struct platform::json::Describe<ri_vevizidav::paradigm::models::Level> {
    using T = ri_vevizidav::paradigm::models::Level;
    static constexpr auto description =
        json::record<T>("Level", KN_PARADIGM_ONE_WORD(action).defaulted(), KN_PARADIGM_FROM_TEXT(amount_decimal),
                        KN_PARADIGM_FROM_TEXT(price));
};

template <>
struct platform::json::Describe<ri_vevizidav::paradigm::models::OrderBookSnapshot> {
    using T = ri_vevizidav::paradigm::models::OrderBookSnapshot;
    static constexpr auto description =
        json::record<T>("OrderBookSnapshot", json::field(&T::id, "id").with<zq_core::utils::FromStr>().required(),
                        json::field(&T::seq_id, "seq_id").alias("timestamp").defaulted(), KN_PARADIGM_ONE_WORD(bids),
                        KN_PARADIGM_ONE_WORD(asks));
};
