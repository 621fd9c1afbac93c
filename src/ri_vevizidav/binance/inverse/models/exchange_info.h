/*
 * Models the contract list of the COIN-M market together with its trading filters and rate limits.
 * SymbolInfoResult holds the SymbolData entries, and each of these holds filters that are told
 * apart by their "filterType" tag. The Describe specializations list the snake-case name first and
 * the exchange's key as an alias, which lets one description read both the live answer and the
 * cached text. The symbol rules later derive order limits and the contract multiplier from these
 * records.
 */
#pragma once

// The COIN-M futures exchange information ("/dapi/v1/exchangeInfo"). Read from the exchange's camel-case keys and
// from the records' own snake-case names, which they are written under (the client caches the answer as that
// text); the filters keep the exchange's keys both ways. Every field is required.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/filters.h"
#include "ri_vevizidav/binance/models/rate_limits.h"

namespace ri_vevizidav::binance::inverse::models {

using KnownFilter =
    std::variant<binance::models::PriceFilter, binance::models::PercentPrice, binance::models::LotSize,
                 binance::models::MarketLotSize, binance::models::MaxNumOrders, binance::models::MaxNumAlgoOrders>;
using SymbolFilters = binance::models::SymbolFilter<KnownFilter>;

using RateLimits = binance::models::RateLimits;

struct SymbolData {
    std::string liquidation_fee;
    std::string market_take_bound;
    std::string symbol;
    std::string pair;
    std::string contract_type;
    // Milliseconds since the Unix epoch. A perpetual contract carries a date far in the future,
    // not zero, so tell perpetuals by contract_type.
    std::uint64_t delivery_date = 0;
    std::uint64_t onboard_date = 0;
    std::string contract_status;
    // Value of one contract in the quote currency, a whole number. With size 100, 5 contracts
    // stand for 500 USD, which is 0.01 BTC at a price of 50000. It becomes quanto_multiplier in
    // to_unified_symbol_info.
    std::uint64_t contract_size = 0;
    std::string quote_asset;
    std::string base_asset;
    // On this market the margin is posted in the base coin, so BTCUSD_PERP has BTC here, not USD.
    std::string margin_asset;
    // A count of decimals, not the price step: a precision of 1 can write 0.1 although the price
    // filter may ask for steps of 0.5.
    std::uint16_t price_precision = 0;
    std::uint16_t quantity_precision = 0;
    std::uint16_t base_asset_precision = 0;
    std::uint16_t quote_precision = 0;
    std::uint16_t equal_qty_precision = 0;
    std::string trigger_protect;
    std::string maint_margin_percent;
    std::string required_margin_percent;
    std::string underlying_type;
    std::vector<std::string> underlying_sub_type;
    // The one member symbol_limits reads, so the order limits of a symbol come from here and not
    // from the precisions above.
    std::vector<SymbolFilters> symbol_filters;
    std::vector<std::string> order_types;
    // Memberwise, so the filter and order-type lists must also match in order for two symbols to
    // be equal.
    friend bool operator==(const SymbolData&, const SymbolData&) = default;
};

struct SymbolInfoResult {
    std::string timezone;
    std::uint64_t server_time = 0;
    std::vector<RateLimits> rate_limits;
    std::vector<std::string> exchange_filters;
    std::vector<SymbolData> symbols;
    friend bool operator==(const SymbolInfoResult&, const SymbolInfoResult&) = default;
};

}  // namespace ri_vevizidav::binance::inverse::models

// KnownFilter is an alias, so this specializes for the std::variant type itself; another market
// listing the same six types in the same order would define it twice. The tags follow the order of
// the variant's alternatives. A new filter needs the variant, this array with its size, and the
// description below changed together: too many tags fail to compile, but too few leave an empty
// one silently.
template <>
struct ri_vevizidav::binance::models::KnownFilterTags<ri_vevizidav::binance::inverse::models::KnownFilter> {
    static constexpr std::array<std::string_view, 6> tags = {
        "PRICE_FILTER", "PERCENT_PRICE", "LOT_SIZE", "MARKET_LOT_SIZE", "MAX_NUM_ORDERS", "MAX_NUM_ALGO_ORDERS"};
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::inverse::models::KnownFilter> {
    // The tag sits inside the filter object beside its values, so {"filterType": "LOT_SIZE", ...}
    // is read as a LotSize.
    static constexpr auto description = json::variants<ri_vevizidav::binance::inverse::models::KnownFilter>(
        "SymbolFilters", json::Tagging::internal("filterType"),
        json::alternative<ri_vevizidav::binance::models::PriceFilter>("PRICE_FILTER"),
        json::alternative<ri_vevizidav::binance::models::PercentPrice>("PERCENT_PRICE"),
        json::alternative<ri_vevizidav::binance::models::LotSize>("LOT_SIZE"),
        json::alternative<ri_vevizidav::binance::models::MarketLotSize>("MARKET_LOT_SIZE"),
        json::alternative<ri_vevizidav::binance::models::MaxNumOrders>("MAX_NUM_ORDERS"),
        json::alternative<ri_vevizidav::binance::models::MaxNumAlgoOrders>("MAX_NUM_ALGO_ORDERS"));
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::inverse::models::SymbolData> {
    using T = ri_vevizidav::binance::inverse::models::SymbolData;
    // Fields without an alias, such as `symbol` and `pair`, are spelled alike in both forms.
    // Losing an alias would break reading the live answer while cached text still parsed. The key
    // of symbol_filters is plain "filters", not a camel-case form of its name.
    static constexpr auto description = json::record<T>(
        "SymbolData", json::field(&T::liquidation_fee, "liquidation_fee").alias("liquidationFee"),
        json::field(&T::market_take_bound, "market_take_bound").alias("marketTakeBound"),
        json::field(&T::symbol, "symbol"), json::field(&T::pair, "pair"),
        json::field(&T::contract_type, "contract_type").alias("contractType"),
        json::field(&T::delivery_date, "delivery_date").alias("deliveryDate"),
        json::field(&T::onboard_date, "onboard_date").alias("onboardDate"),
        json::field(&T::contract_status, "contract_status").alias("contractStatus"),
        json::field(&T::contract_size, "contract_size").alias("contractSize"),
        json::field(&T::quote_asset, "quote_asset").alias("quoteAsset"),
        json::field(&T::base_asset, "base_asset").alias("baseAsset"),
        json::field(&T::margin_asset, "margin_asset").alias("marginAsset"),
        json::field(&T::price_precision, "price_precision").alias("pricePrecision"),
        json::field(&T::quantity_precision, "quantity_precision").alias("quantityPrecision"),
        json::field(&T::base_asset_precision, "base_asset_precision").alias("baseAssetPrecision"),
        json::field(&T::quote_precision, "quote_precision").alias("quotePrecision"),
        json::field(&T::equal_qty_precision, "equal_qty_precision").alias("equalQtyPrecision"),
        json::field(&T::trigger_protect, "trigger_protect").alias("triggerProtect"),
        json::field(&T::maint_margin_percent, "maint_margin_percent").alias("maintMarginPercent"),
        json::field(&T::required_margin_percent, "required_margin_percent").alias("requiredMarginPercent"),
        json::field(&T::underlying_type, "underlying_type").alias("underlyingType"),
        json::field(&T::underlying_sub_type, "underlying_sub_type").alias("underlyingSubType"),
        json::field(&T::symbol_filters, "symbol_filters").alias("filters"),
        json::field(&T::order_types, "order_types").alias("orderTypes"));
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::inverse::models::SymbolInfoResult> {
    using T = ri_vevizidav::binance::inverse::models::SymbolInfoResult;
    static constexpr auto description =
        json::record<T>("SymbolInfoResult", json::field(&T::timezone, "timezone"),
                        json::field(&T::server_time, "server_time").alias("serverTime"),
                        json::field(&T::rate_limits, "rate_limits").alias("rateLimits"),
                        json::field(&T::exchange_filters, "exchange_filters").alias("exchangeFilters"),
                        json::field(&T::symbols, "symbols"));
};
