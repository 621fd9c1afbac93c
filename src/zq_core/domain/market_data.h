#pragma once

// Unified order-book snapshot and funding-rate records, as every market client's get_order_book_snapshot and
// get_funding_rate return them.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/text/datetime.h"
#include "platform/text/debug.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/symbol_info.h"

namespace zq_core::domain {

// One price level; `action` is set only by venues whose levels carry one.
struct UnifiedOrderBookLevel {
    double price = 0.0;
    double quantity = 0.0;
    std::optional<LevelAction> action;

    constexpr UnifiedOrderBookLevel() = default;
    constexpr UnifiedOrderBookLevel(double p, double q) : price(p), quantity(q) {}
    constexpr UnifiedOrderBookLevel(double p, double q, std::optional<LevelAction> a)
        : price(p), quantity(q), action(a) {}

    friend bool operator==(const UnifiedOrderBookLevel&, const UnifiedOrderBookLevel&) = default;
};

using UnifiedLevel = UnifiedOrderBookLevel;

// The order book of one pair at one moment; levels stay in the exchange's order.
struct UnifiedOrderBookSnapshot {
    std::optional<std::uint64_t> last_update_id;  // the exchange's book id or update sequence
    CurrencyPair symbol;
    std::vector<UnifiedOrderBookLevel> bids;
    std::vector<UnifiedOrderBookLevel> asks;
    platform::text::UtcTime timestamp{};
    bool flag = false;  // false for every exchange REST snapshot; the future-spread venue sets it
    Exchange exchange = kDefaultExchange;

    friend bool operator==(const UnifiedOrderBookSnapshot&, const UnifiedOrderBookSnapshot&) = default;
};

using UnifiedOrderBook = UnifiedOrderBookSnapshot;

// The funding rate of one perpetual contract.
struct UnifiedFundingRate {
    CurrencyPair symbol;
    std::optional<double> mark_price;
    std::optional<double> index_price;
    double funding_rate = 0.0;
    platform::text::UtcTime next_funding_time{};
    Exchange exchange = kDefaultExchange;

    friend bool operator==(const UnifiedFundingRate&, const UnifiedFundingRate&) = default;
};

}  // namespace zq_core::domain

template <>
struct platform::text::Debug<zq_core::domain::UnifiedOrderBookLevel> {
    static void write(std::string& out, const zq_core::domain::UnifiedOrderBookLevel& l) {
        DebugStruct(out, "UnifiedOrderBookLevel")
            .field("price", l.price)
            .field("quantity", l.quantity)
            .field("action", l.action)
            .finish();
    }
};

template <>
struct platform::text::Debug<zq_core::domain::UnifiedOrderBookSnapshot> {
    static void write(std::string& out, const zq_core::domain::UnifiedOrderBookSnapshot& s) {
        DebugStruct(out, "UnifiedOrderBookSnapshot")
            .field("last_update_id", s.last_update_id)
            .field("symbol", s.symbol)
            .field("bids", s.bids)
            .field("asks", s.asks)
            .field("timestamp", s.timestamp)
            .field("flag", s.flag)
            .field("exchange", s.exchange)
            .finish();
    }
};

template <>
struct platform::text::Debug<zq_core::domain::UnifiedFundingRate> {
    static void write(std::string& out, const zq_core::domain::UnifiedFundingRate& f) {
        DebugStruct(out, "UnifiedFundingRate")
            .field("symbol", f.symbol)
            .field("mark_price", f.mark_price)
            .field("index_price", f.index_price)
            .field("funding_rate", f.funding_rate)
            .field("next_funding_time", f.next_funding_time)
            .field("exchange", f.exchange)
            .finish();
    }
};
