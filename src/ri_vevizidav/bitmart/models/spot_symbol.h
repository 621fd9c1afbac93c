#pragma once

// The spot symbol details ("/spot/v1/symbols/details", Bitmart's own answer): the envelope `Response`
// (models/response.h), its payload `SymbolInfoResultData` (the symbols) and the trading
// rules of one symbol, `SymbolInfoResult`. Read from Bitmart's keys ("trade_status", "base_currency" and
// "quote_currency" as well as the records' own names); written under the records' own names, the six amounts as
// decimal text, for the shared cache, whose text reads back to equal records.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/bitmart/models/response.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::bitmart::models::spot {

struct SymbolInfoResult {
    std::string symbol;
    std::string status;
    std::string base_asset;
    std::string quote_asset;
    double quote_increment = 0.0;
    double base_min_size = 0.0;
    double price_min_precision = 0.0;
    double price_max_precision = 0.0;
    double min_buy_amount = 0.0;
    double min_sell_amount = 0.0;
    std::string expiration;

    friend bool operator==(const SymbolInfoResult&, const SymbolInfoResult&) = default;
};

struct SymbolInfoResultData {
    std::vector<SymbolInfoResult> symbols;

    friend bool operator==(const SymbolInfoResultData&, const SymbolInfoResultData&) = default;
};

using models::Response;

using SymbolInfoResponse = Response<SymbolInfoResultData>;

}  // namespace ri_vevizidav::bitmart::models::spot

template <>
struct platform::json::Describe<ri_vevizidav::bitmart::models::spot::SymbolInfoResult> {
    using T = ri_vevizidav::bitmart::models::spot::SymbolInfoResult;
    using Amount = zq_core::utils::NumberText;
    static constexpr auto description = json::record<T>(
        "SymbolInfoResult", json::field(&T::symbol, "symbol"), json::field(&T::status, "status").alias("trade_status"),
        json::field(&T::base_asset, "base_asset").alias("base_currency"),
        json::field(&T::quote_asset, "quote_asset").alias("quote_currency"),
        json::field(&T::quote_increment, "quote_increment").with<Amount>(),
        json::field(&T::base_min_size, "base_min_size").with<Amount>(),
        json::field(&T::price_min_precision, "price_min_precision").with<Amount>(),
        json::field(&T::price_max_precision, "price_max_precision").with<Amount>(),
        json::field(&T::min_buy_amount, "min_buy_amount").with<Amount>(),
        json::field(&T::min_sell_amount, "min_sell_amount").with<Amount>(), json::field(&T::expiration, "expiration"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bitmart::models::spot::SymbolInfoResultData> {
    using T = ri_vevizidav::bitmart::models::spot::SymbolInfoResultData;
    static constexpr auto description = json::record<T>("SymbolInfoResultData", json::field(&T::symbols, "symbols"));
};
