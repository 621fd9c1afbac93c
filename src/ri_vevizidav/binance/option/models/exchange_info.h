/*
 * Holds the exchange information as plain records and, below them, the JSON descriptions that tie
 * each member to its keys. The answer record owns vectors of the contract, asset, symbol and
 * rate-limit records, so reading it reads those element by element. The symbol records carry the
 * weight: symbol_limits picks the price and lot filters out of one, and to_unified_symbol_info
 * turns the whole list into the unified table. A member and its entry in the description belong
 * together and are changed together.
 */
#pragma once

// The options exchange information ("/eapi/v1/exchangeInfo"): contracts, assets, the tradable option symbols with
// their filters, and the request limits. Read from the exchange's camel-case keys and from the records' own
// snake-case names, which they are written under (the client caches the answer as that text); the filters keep
// the exchange's keys both ways and a filter kind this market does not read is kept as it came. Every field is
// required. The expiry is an unsigned 128-bit count of milliseconds, read exactly.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/filters.h"
#include "ri_vevizidav/binance/models/rate_limits.h"
#include "ri_vevizidav/binance/models/usdm_filters.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::binance::option::models {

// The filter kinds of the USD-M futures market; other kinds are kept opaque.
using KnownFilter = binance::models::UsdmFilter;
using SymbolFilters = binance::models::UsdmSymbolFilters;
using binance::models::RateLimits;

// A contract as the exchange lists it under "optionContracts". The table built by
// to_unified_symbol_info does not draw on it; base and quote come from each symbol record instead.
struct ContractData {
    std::uint64_t id = 0;
    std::string base_asset;
    std::string quote_asset;
    std::string underlying;
    std::string settle_asset;
    friend bool operator==(const ContractData&, const ContractData&) = default;
};

struct AssetsData {
    std::uint64_t id = 0;
    std::string name;
    friend bool operator==(const AssetsData&, const AssetsData&) = default;
};

// One tradable option. Some facts appear here twice, as a field and inside the symbol text or the
// filters, and the unified table takes a particular one of the two, as noted at the fields.
struct SymbolData {
    std::uint64_t contract_id = 0;
    // Kept at full width on reading; unified_entry narrows it to 64 bits when it works out the
    // delivery time.
    platform::json::u128 expiry_date = 0;  // Unix milliseconds
    std::uint64_t id = 0;
    // Also the key of the unified table, and split at its dashes for the base and the strike, so
    // its four-part shape matters: BTC, 240329, 70000, C.
    std::string symbol;  // BTC-240329-70000-C
    std::string side;    // CALL or PUT
    // The unified strike is parsed from the third part of the symbol text, not copied from here.
    double strike_price = 0.0;
    std::string underlying;
    std::uint64_t unit = 0;
    double maker_fee_rate = 0.0;
    double taker_fee_rate = 0.0;
    double min_qty = 0.0;
    // Serves twice in the unified entry: as the quote of the pair and as the settle coin of the
    // option.
    std::string quote_asset;
    // The unified bounds come from the LOT_SIZE filter, not from this field or min_qty.
    double max_qty = 0.0;
    double initial_margin = 0.0;
    double maintenance_margin = 0.0;
    double min_initial_margin = 0.0;
    double min_maintenance_margin = 0.0;
    // The unified precisions are derived from the filters' tick and step sizes; this scale and
    // quantity_scale are not consulted for them.
    std::uint64_t price_scale = 0;
    std::uint64_t quantity_scale = 0;
    // Needs one price filter and one lot filter for the symbol to convert; without either,
    // to_unified_symbol_info fails for the whole list.
    std::vector<SymbolFilters> filters;
    // Compares member by member, the doubles exactly and the filters in order, so the same filters
    // in another sequence make two records unequal.
    friend bool operator==(const SymbolData&, const SymbolData&) = default;
};

// The whole answer, and the type Client::create hands to open_client together with its conversion.
// Only option_symbols feeds that conversion.
struct SymbolInfoResult {
    std::string timezone;
    std::uint64_t server_time = 0;
    std::vector<ContractData> option_contracts;
    std::vector<AssetsData> option_assets;
    std::vector<SymbolData> option_symbols;
    std::vector<RateLimits> rate_limits;
    friend bool operator==(const SymbolInfoResult&, const SymbolInfoResult&) = default;
};

}  // namespace ri_vevizidav::binance::option::models

// The specializations stand outside the models namespace because a template can only be
// specialized in a namespace that encloses it. The element records come before the answer that
// contains them, since a specialization must be declared before a use that would instantiate it.
template <>
struct platform::json::Describe<ri_vevizidav::binance::option::models::ContractData> {
    using T = ri_vevizidav::binance::option::models::ContractData;
    // The first name is the record's own and the alias is the exchange's: "base_asset" and
    // "baseAsset" both fill base_asset. Keys that are a single word, such as "id", are the same in
    // both spellings and need no alias.
    static constexpr auto description = json::record<T>(
        "ContractData", json::field(&T::id, "id"), json::field(&T::base_asset, "base_asset").alias("baseAsset"),
        json::field(&T::quote_asset, "quote_asset").alias("quoteAsset"), json::field(&T::underlying, "underlying"),
        json::field(&T::settle_asset, "settle_asset").alias("settleAsset"));
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::option::models::AssetsData> {
    using T = ri_vevizidav::binance::option::models::AssetsData;
    static constexpr auto description =
        json::record<T>("AssetsData", json::field(&T::id, "id"), json::field(&T::name, "name"));
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::option::models::SymbolData> {
    using T = ri_vevizidav::binance::option::models::SymbolData;
    using F = zq_core::utils::NumberText;
    // The prices, rates, quantities and margins go through NumberText, while ids, scales, unit and
    // expiry are read as plain integers. A new decimal field needs the same adapter to be treated
    // like its neighbours.
    static constexpr auto description = json::record<T>(
        "SymbolData", json::field(&T::contract_id, "contract_id").alias("contractId"),
        json::field(&T::expiry_date, "expiry_date").alias("expiryDate"), json::field(&T::id, "id"),
        json::field(&T::symbol, "symbol"), json::field(&T::side, "side"),
        json::field(&T::strike_price, "strike_price").alias("strikePrice").with<F>(),
        json::field(&T::underlying, "underlying"), json::field(&T::unit, "unit"),
        json::field(&T::maker_fee_rate, "maker_fee_rate").alias("makerFeeRate").with<F>(),
        json::field(&T::taker_fee_rate, "taker_fee_rate").alias("takerFeeRate").with<F>(),
        json::field(&T::min_qty, "min_qty").alias("minQty").with<F>(),
        json::field(&T::quote_asset, "quote_asset").alias("quoteAsset"),
        json::field(&T::max_qty, "max_qty").alias("maxQty").with<F>(),
        json::field(&T::initial_margin, "initial_margin").alias("initialMargin").with<F>(),
        json::field(&T::maintenance_margin, "maintenance_margin").alias("maintenanceMargin").with<F>(),
        json::field(&T::min_initial_margin, "min_initial_margin").alias("minInitialMargin").with<F>(),
        json::field(&T::min_maintenance_margin, "min_maintenance_margin").alias("minMaintenanceMargin").with<F>(),
        json::field(&T::price_scale, "price_scale").alias("priceScale"),
        json::field(&T::quantity_scale, "quantity_scale").alias("quantityScale"), json::field(&T::filters, "filters"));
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::option::models::SymbolInfoResult> {
    using T = ri_vevizidav::binance::option::models::SymbolInfoResult;
    // Each list is read through the description of its element type, so a change to an element
    // record needs no change here.
    static constexpr auto description =
        json::record<T>("SymbolInfoResult", json::field(&T::timezone, "timezone"),
                        json::field(&T::server_time, "server_time").alias("serverTime"),
                        json::field(&T::option_contracts, "option_contracts").alias("optionContracts"),
                        json::field(&T::option_assets, "option_assets").alias("optionAssets"),
                        json::field(&T::option_symbols, "option_symbols").alias("optionSymbols"),
                        json::field(&T::rate_limits, "rate_limits").alias("rateLimits"));
};
