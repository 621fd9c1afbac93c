#pragma once

// One Gate.io spot currency pair with its trading rules, as the pair list ("/api/v4/spot/currency_pairs") gives
// it; the spot and spot-margin markets read the same list. The fields the clients use (the pair's name, base and
// quote, and the two precisions) are required; the minimum amounts read a number or a text ("" and "UNKNOWN" as
// absent); every other field reads as absent (empty, zero) when left out.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::gateio::models::spot {

struct SymbolInfoResult {
    std::string id;  // Gate.io's pair name, BTC_USDT
    std::string base;
    std::string quote;
    std::string fee;
    std::optional<double> min_base_amount;
    std::optional<double> min_quote_amount;
    std::uint32_t amount_precision = 0;  // decimals of an order amount
    std::uint32_t precision = 0;         // decimals of a price
    std::string trade_status;
    std::uint64_t sell_start = 0;
    std::uint64_t buy_start = 0;

    friend bool operator==(const SymbolInfoResult&, const SymbolInfoResult&) = default;
};

using SymbolInfoList = std::vector<SymbolInfoResult>;

}  // namespace ri_vevizidav::gateio::models::spot

template <>
struct platform::json::Describe<ri_vevizidav::gateio::models::spot::SymbolInfoResult> {
    using T = ri_vevizidav::gateio::models::spot::SymbolInfoResult;
    using Amount = zq_core::utils::StringOrFloatOpt;
    static constexpr auto description = json::record<T>(
        "SymbolInfoResult", json::field(&T::id, "id"), json::field(&T::base, "base"), json::field(&T::quote, "quote"),
        json::field(&T::fee, "fee").defaulted(),
        json::field(&T::min_base_amount, "min_base_amount").with<Amount>().defaulted(),
        json::field(&T::min_quote_amount, "min_quote_amount").with<Amount>().defaulted(),
        json::field(&T::amount_precision, "amount_precision"), json::field(&T::precision, "precision"),
        json::field(&T::trade_status, "trade_status").defaulted(),
        json::field(&T::sell_start, "sell_start").defaulted(), json::field(&T::buy_start, "buy_start").defaulted());
};
