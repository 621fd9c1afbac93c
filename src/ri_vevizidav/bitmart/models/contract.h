#pragma once

// The futures contract details ("/contract/public/details", Bitmart's own answer, one list for the linear and the
// inverse markets): the envelope `Response` (models/response.h) around `SymbolInfoResultData` (the contracts) and one
// contract, `SymbolInfoResult`. Read from Bitmart's snake-case keys ("base_currency" and "quote_currency" as well as
// the records' own names), the amounts from numbers or decimal texts; written under the records' own names, the
// amounts as decimal text, for the shared cache, whose text reads back to equal records.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/bitmart/models/response.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::bitmart::models::futures {

struct SymbolInfoResult {
    std::string symbol;
    std::uint8_t product_type = 0;
    std::uint64_t open_timestamp = 0;
    std::uint64_t expire_timestamp = 0;
    std::uint64_t settle_timestamp = 0;
    std::string base_asset;
    std::string quote_asset;
    double last_price = 0.0;
    double volume_24h = 0.0;
    double turnover_24h = 0.0;
    double index_price = 0.0;
    std::string index_name;
    double contract_size = 0.0;
    double min_leverage = 0.0;
    double max_leverage = 0.0;
    double price_precision = 0.0;  // the price step, despite its name
    double vol_precision = 0.0;
    double max_volume = 0.0;
    double min_volume = 0.0;
    double funding_rate = 0.0;
    double expected_funding_rate = 0.0;
    double open_interest = 0.0;
    double open_interest_value = 0.0;

    friend bool operator==(const SymbolInfoResult&, const SymbolInfoResult&) = default;
};

struct SymbolInfoResultData {
    std::vector<SymbolInfoResult> symbols;

    friend bool operator==(const SymbolInfoResultData&, const SymbolInfoResultData&) = default;
};

using ContractResponse = Response<SymbolInfoResultData>;

}  // namespace ri_vevizidav::bitmart::models::futures

template <>
struct platform::json::Describe<ri_vevizidav::bitmart::models::futures::SymbolInfoResult> {
    using T = ri_vevizidav::bitmart::models::futures::SymbolInfoResult;
    using Amount = zq_core::utils::NumberText;
    static constexpr auto description = json::record<T>(
        "SymbolInfoResult", json::field(&T::symbol, "symbol"), json::field(&T::product_type, "product_type"),
        json::field(&T::open_timestamp, "open_timestamp"), json::field(&T::expire_timestamp, "expire_timestamp"),
        json::field(&T::settle_timestamp, "settle_timestamp"),
        json::field(&T::base_asset, "base_asset").alias("base_currency"),
        json::field(&T::quote_asset, "quote_asset").alias("quote_currency"),
        json::field(&T::last_price, "last_price").with<Amount>(),
        json::field(&T::volume_24h, "volume_24h").with<Amount>(),
        json::field(&T::turnover_24h, "turnover_24h").with<Amount>(),
        json::field(&T::index_price, "index_price").with<Amount>(), json::field(&T::index_name, "index_name"),
        json::field(&T::contract_size, "contract_size").with<Amount>(),
        json::field(&T::min_leverage, "min_leverage").with<Amount>(),
        json::field(&T::max_leverage, "max_leverage").with<Amount>(),
        json::field(&T::price_precision, "price_precision").with<Amount>(),
        json::field(&T::vol_precision, "vol_precision").with<Amount>(),
        json::field(&T::max_volume, "max_volume").with<Amount>(),
        json::field(&T::min_volume, "min_volume").with<Amount>(),
        json::field(&T::funding_rate, "funding_rate").with<Amount>(),
        json::field(&T::expected_funding_rate, "expected_funding_rate").with<Amount>(),
        json::field(&T::open_interest, "open_interest").with<Amount>(),
        json::field(&T::open_interest_value, "open_interest_value").with<Amount>());
};

template <>
struct platform::json::Describe<ri_vevizidav::bitmart::models::futures::SymbolInfoResultData> {
    using T = ri_vevizidav::bitmart::models::futures::SymbolInfoResultData;
    static constexpr auto description = json::record<T>("SymbolInfoResultData", json::field(&T::symbols, "symbols"));
};
