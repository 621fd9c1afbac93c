/*
 * Holds the USD-M exchange information as plain records and describes to the JSON layer how each
 * is read and written. The top record contains the assets and the symbols, and each symbol
 * contains its filters. Each Describe specialization ties a member to the key it is written under
 * and, where the exchange spells it differently, to an alias accepted on reading. A new member
 * therefore needs both a declaration and a field entry.
 */
#pragma once

// The USD-M futures exchange information ("/fapi/v1/exchangeInfo"). Read from the exchange's camel-case keys and
// from the records' own snake-case names, which they are written under (the client caches the answer as that
// text); the filters keep the exchange's keys both ways.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/filters.h"
#include "ri_vevizidav/binance/models/rate_limits.h"
#include "ri_vevizidav/binance/models/usdm_filters.h"

namespace ri_vevizidav::binance::linear::models {

using KnownFilter = binance::models::UsdmFilter;
using SymbolFilters = binance::models::UsdmSymbolFilters;

using RateLimits = binance::models::RateLimits;

// One asset of the answer's "assets" list.
struct AssetsData {
    std::string asset;
    bool margin_available = false;
    std::string auto_asset_exchange;
    friend bool operator==(const AssetsData&, const AssetsData&) = default;
};

// One contract with its assets, precisions, order vocabulary and filters. Equality compares the
// lists element by element, so the same order types in another order make two symbols unequal.
struct SymbolData {
    std::string symbol;
    std::string pair;
    std::string contract_type;
    // Binance gives its times as milliseconds since 1970, which need the 64-bit type.
    std::uint64_t delivery_date = 0;
    std::uint64_t onboard_date = 0;
    std::string status;
    // The percentages stay text as received, as do trigger_protect, liquidation_fee and
    // market_take_bound below; arithmetic on them needs a conversion first.
    std::string maint_margin_percent;
    std::string required_margin_percent;
    std::string base_asset;
    std::string quote_asset;
    std::string margin_asset;
    // Counts of decimals, not step sizes. A precision of 2 can express 0.01, while the tick size
    // among the filters may be coarser, such as 0.10, so a price that fits the precision can still
    // miss the tick.
    std::uint16_t price_precision = 0;
    std::uint16_t quantity_precision = 0;
    std::uint16_t base_asset_precision = 0;
    std::uint16_t quote_precision = 0;
    std::string underlying_type;
    std::vector<std::string> underlying_sub_type;
    std::uint64_t settle_plan = 0;
    std::string trigger_protect;
    std::string liquidation_fee;
    std::string market_take_bound;
    std::uint64_t max_move_order_limit = 0;
    // The trading limits are in here; one entry stands for one filter.
    std::vector<SymbolFilters> symbol_filters;
    std::vector<std::string> order_types;
    std::vector<std::string> time_in_force;
    friend bool operator==(const SymbolData&, const SymbolData&) = default;
};

// The whole answer. Equality includes server_time, so two answers fetched at different moments
// differ even when their symbols are the same.
struct SymbolInfoResult {
    std::string timezone;
    std::uint64_t server_time = 0;
    std::string futures_type;
    std::vector<RateLimits> rate_limits;
    std::vector<std::string> exchange_filters;
    std::vector<AssetsData> assets;
    std::vector<SymbolData> symbols;
    friend bool operator==(const SymbolInfoResult&, const SymbolInfoResult&) = default;
};

}  // namespace ri_vevizidav::binance::linear::models

template <>
struct platform::json::Describe<ri_vevizidav::binance::linear::models::AssetsData> {
    using T = ri_vevizidav::binance::linear::models::AssetsData;
    // The first name of a field is the one it is written under. Changing it makes text cached
    // under the old name unreadable for that field, unless the old name is kept as an alias.
    static constexpr auto description =
        json::record<T>("AssetsData", json::field(&T::asset, "asset"),
                        json::field(&T::margin_available, "margin_available").alias("marginAvailable"),
                        json::field(&T::auto_asset_exchange, "auto_asset_exchange").alias("autoAssetExchange"));
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::linear::models::SymbolData> {
    using T = ri_vevizidav::binance::linear::models::SymbolData;
    // No field here is marked defaulted, the mark that lets cum_quote in order.h be absent; the
    // initial values in the struct are not such a mark. The key "filters" is the one alias that is
    // not simply the camel-case form of its member's name.
    static constexpr auto description = json::record<T>(
        "SymbolData", json::field(&T::symbol, "symbol"), json::field(&T::pair, "pair"),
        json::field(&T::contract_type, "contract_type").alias("contractType"),
        json::field(&T::delivery_date, "delivery_date").alias("deliveryDate"),
        json::field(&T::onboard_date, "onboard_date").alias("onboardDate"), json::field(&T::status, "status"),
        json::field(&T::maint_margin_percent, "maint_margin_percent").alias("maintMarginPercent"),
        json::field(&T::required_margin_percent, "required_margin_percent").alias("requiredMarginPercent"),
        json::field(&T::base_asset, "base_asset").alias("baseAsset"),
        json::field(&T::quote_asset, "quote_asset").alias("quoteAsset"),
        json::field(&T::margin_asset, "margin_asset").alias("marginAsset"),
        json::field(&T::price_precision, "price_precision").alias("pricePrecision"),
        json::field(&T::quantity_precision, "quantity_precision").alias("quantityPrecision"),
        json::field(&T::base_asset_precision, "base_asset_precision").alias("baseAssetPrecision"),
        json::field(&T::quote_precision, "quote_precision").alias("quotePrecision"),
        json::field(&T::underlying_type, "underlying_type").alias("underlyingType"),
        json::field(&T::underlying_sub_type, "underlying_sub_type").alias("underlyingSubType"),
        json::field(&T::settle_plan, "settle_plan").alias("settlePlan"),
        json::field(&T::trigger_protect, "trigger_protect").alias("triggerProtect"),
        json::field(&T::liquidation_fee, "liquidation_fee").alias("liquidationFee"),
        json::field(&T::market_take_bound, "market_take_bound").alias("marketTakeBound"),
        json::field(&T::max_move_order_limit, "max_move_order_limit").alias("maxMoveOrderLimit"),
        json::field(&T::symbol_filters, "symbol_filters").alias("filters"),
        json::field(&T::order_types, "order_types").alias("orderTypes"),
        json::field(&T::time_in_force, "time_in_force").alias("timeInForce"));
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::linear::models::SymbolInfoResult> {
    using T = ri_vevizidav::binance::linear::models::SymbolInfoResult;
    // Nested lists are read through the descriptions of their element types, so the
    // specializations for AssetsData and SymbolData have to be declared before anything uses this
    // one.
    static constexpr auto description =
        json::record<T>("SymbolInfoResult", json::field(&T::timezone, "timezone"),
                        json::field(&T::server_time, "server_time").alias("serverTime"),
                        json::field(&T::futures_type, "futures_type").alias("futuresType"),
                        json::field(&T::rate_limits, "rate_limits").alias("rateLimits"),
                        json::field(&T::exchange_filters, "exchange_filters").alias("exchangeFilters"),
                        json::field(&T::assets, "assets"), json::field(&T::symbols, "symbols"));
};
