#pragma once

// KuCoin's futures account overview (GET "/api/v1/account-overview") and level-2 order book
// (GET "/api/v1/level2/snapshot"). The overview's amounts come as numbers or text; its currency, margin balance and
// available balance are required, the other amounts, which no balance reports, read as zero when left out. The
// book's sequence and sides are required, its levels pairs of JSON numbers [price, size], as KuCoin sends them.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/kucoin/models/scalar_text.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::kucoin::models::futures {

// The account of one settlement currency.
struct GetBalanceResult {
    double account_equity = 0;
    std::string currency;
    double unrealised_pnl = 0;
    double margin_balance = 0;
    double position_margin = 0;
    double order_margin = 0;
    double frozen_funds = 0;
    double available_balance = 0;

    friend bool operator==(const GetBalanceResult&, const GetBalanceResult&) = default;
};

struct Level {
    double price = 0;
    double size = 0;

    friend bool operator==(const Level&, const Level&) = default;
};

struct OrderBookSnapshot {
    std::uint64_t sequence = 0;
    std::vector<Level> bids;
    std::vector<Level> asks;

    friend bool operator==(const OrderBookSnapshot&, const OrderBookSnapshot&) = default;
};

}  // namespace ri_vevizidav::kucoin::models::futures

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::futures::GetBalanceResult> {
    using T = ri_vevizidav::kucoin::models::futures::GetBalanceResult;
    using Number = zq_core::utils::StringOrFloat;
    static constexpr auto description = json::record<T>(
        "GetBalanceResult",
        json::field(&T::account_equity, "account_equity", "accountEquity")
            .alias("account_equity")
            .with<Number>()
            .defaulted(),
        json::field(&T::currency, "currency").with<ri_vevizidav::kucoin::models::ScalarText>(),
        json::field(&T::unrealised_pnl, "unrealised_pnl", "unrealisedPNL")
            .alias("unrealised_pnl")
            .with<Number>()
            .defaulted(),
        json::field(&T::margin_balance, "margin_balance", "marginBalance").alias("margin_balance").with<Number>(),
        json::field(&T::position_margin, "position_margin", "positionMargin")
            .alias("position_margin")
            .with<Number>()
            .defaulted(),
        json::field(&T::order_margin, "order_margin", "orderMargin").alias("order_margin").with<Number>().defaulted(),
        json::field(&T::frozen_funds, "frozen_funds", "frozenFunds").alias("frozen_funds").with<Number>().defaulted(),
        json::field(&T::available_balance, "available_balance", "availableBalance")
            .alias("available_balance")
            .with<Number>());
};

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::futures::Level> {
    using T = ri_vevizidav::kucoin::models::futures::Level;
    static constexpr auto description =
        json::record<T>("Level", json::field(&T::price, "price"), json::field(&T::size, "size"));
};

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::futures::OrderBookSnapshot> {
    using T = ri_vevizidav::kucoin::models::futures::OrderBookSnapshot;
    static constexpr auto description =
        json::record<T>("OrderBookSnapshot", json::field(&T::sequence, "sequence").with<zq_core::utils::StringOrU64>(),
                        json::field(&T::bids, "bids"), json::field(&T::asks, "asks"));
};
