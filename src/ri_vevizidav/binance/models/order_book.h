#pragma once

// The depth snapshot of one symbol ("/fapi/v1/depth", "/api/v3/depth") and its unified form. Read only; a level
// is a [price, quantity] pair of decimal texts.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/symbol_table.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/market_data.h"

namespace ri_vevizidav::binance::models {

struct Level {
    double price = 0.0;
    double quantity = 0.0;
};

struct OrderBookSnapshot {
    std::uint64_t last_update_id = 0;
    std::uint64_t message_output_time = 0;  // 0 when absent
    std::uint64_t transaction_time = 0;     // 0 when absent
    std::optional<std::string> symbol;      // the depth answer has none; the client sets it
    std::optional<std::string> pair;
    std::vector<Level> bids;
    std::vector<Level> asks;
};

// The levels in their unified form, in order.
std::vector<zq_core::domain::UnifiedOrderBookLevel> unified_levels(const std::vector<Level>& levels);

// The unified snapshot with the pair of the symbol's entry in `symbol_infos`, the levels in order, the last update
// id and the transaction time. Fails with "Symbol not found" (no symbol, or none in the table) or a transaction
// time out of range.
std::expected<zq_core::domain::UnifiedOrderBookSnapshot, zq_core::domain::GeneralError> into_unified(
    const OrderBookSnapshot& snapshot, const SymbolInfoMap& symbol_infos, zq_core::domain::Exchange exchange);

}  // namespace ri_vevizidav::binance::models

template <>
struct platform::json::Reader<ri_vevizidav::binance::models::Level> {
    static Result read(ValueRef value, ri_vevizidav::binance::models::Level& out);
    static std::string_view expecting() { return "tuple struct Level"; }
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::models::OrderBookSnapshot> {
    using T = ri_vevizidav::binance::models::OrderBookSnapshot;
    static constexpr auto description = json::record<T>(
        "OrderBookSnapshot", json::field(&T::last_update_id, "lastUpdateId"),
        json::field(&T::message_output_time, "messageOutputTime").alias("E").defaulted(),
        json::field(&T::transaction_time, "transactionTime").alias("T").defaulted(), json::field(&T::symbol, "symbol"),
        json::field(&T::pair, "pair"), json::field(&T::bids, "bids"), json::field(&T::asks, "asks"));
};
