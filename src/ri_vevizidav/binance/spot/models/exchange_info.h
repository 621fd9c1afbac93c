/*
 * Declares the records of the exchange information and, at global scope below them, the
 * compile-time descriptions through which the JSON layer reads and writes them. A SymbolInfoResult
 * holds SymbolData records, and each of those holds its filters as SymbolFilters, the shared
 * wrapper around the KnownFilter variant. The "filterType" value selects the alternative, whose
 * own description then covers the remaining keys. KnownFilter, its tag list and its variants
 * description name the same thirteen kinds and have to change together. The code here has no logic
 * beyond member-wise equality.
 */
#pragma once

// The spot exchange information ("/api/v3/exchangeInfo"), read by the spot and the margin client alike: both
// markets list the same symbols with the same rules, and keep one copy in the shared cache, written under the
// records' snake-case names (read back from those and from the exchange's camel-case keys). A symbol's filters
// are the thirteen spot kinds; a kind Binance adds later stays opaque (models/filters.h), and an exchange-wide
// filter stays the JSON it came as (text or object).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/filters.h"
#include "ri_vevizidav/binance/models/rate_limits.h"

namespace ri_vevizidav::binance::spot::models {

using binance::models::LotSize;
using binance::models::MarketLotSize;
using binance::models::PriceFilter;

// Bounds an order's price relative to an average price: with an average of 100, a multiplier_up of
// 1.2 and a multiplier_down of 0.8, the allowed range is 80 to 120. The multipliers are factors,
// not percentages. Nothing here applies the rule; the record just carries it.
struct PercentPrice {
    double multiplier_up = 0.0;
    double multiplier_down = 0.0;
    std::uint64_t avg_price_mins = 0;
    // The defaulted comparison takes doubles exactly, without a tolerance, so 1.1 and 1.1000001
    // make two records unequal, and a NaN makes a record unequal even to itself. The other records
    // with double members behave the same way.
    friend bool operator==(const PercentPrice&, const PercentPrice&) = default;
};
// The same kind of bound as PercentPrice, but with separate factors for the two sides: the bid
// pair concerns buy orders and the ask pair sell orders. A caller has to pick the pair by order
// side, and both pairs share one averaging window.
struct PercentPriceBySide {
    double bid_multiplier_up = 0.0;
    double bid_multiplier_down = 0.0;
    double ask_multiplier_up = 0.0;
    double ask_multiplier_down = 0.0;
    std::uint64_t avg_price_mins = 0;
    friend bool operator==(const PercentPriceBySide&, const PercentPriceBySide&) = default;
};
// Sets just a lower bound on price times quantity. With min_notional 10, a limit order of 0.5 at
// 18 is worth 9 and falls short. apply_to_market tells whether market orders are held to the bound
// as well.
struct MinNotional {
    double min_notional = 0.0;
    bool apply_to_market = false;
    std::uint64_t avg_price_mins = 0;
    friend bool operator==(const MinNotional&, const MinNotional&) = default;
};
// Unlike MinNotional this has a range, and each end has its own market-order flag, so a market
// order can be held to the minimum while the maximum does not concern it. Check the two flags
// separately.
struct Notional {
    double min_notional = 0.0;
    bool apply_min_to_market = false;
    double max_notional = 0.0;
    bool apply_max_to_market = false;
    std::uint64_t avg_price_mins = 0;
    friend bool operator==(const Notional&, const Notional&) = default;
};
struct IcebergParts {
    std::uint64_t limit = 0;
    friend bool operator==(const IcebergParts&, const IcebergParts&) = default;
};
// This and the two count records below have the same shape but stay distinct types, since the
// variant and its description tell the alternatives apart by type. Merging them into one alias
// would repeat a type in KnownFilter and make access by type ill-formed.
struct MaxNumOrders {
    std::uint64_t max_num_orders = 0;
    friend bool operator==(const MaxNumOrders&, const MaxNumOrders&) = default;
};
struct MaxNumAlgoOrders {
    std::uint64_t max_num_algo_orders = 0;
    friend bool operator==(const MaxNumAlgoOrders&, const MaxNumAlgoOrders&) = default;
};
struct MaxNumIcebergOrders {
    std::uint64_t max_num_iceberg_orders = 0;
    friend bool operator==(const MaxNumIcebergOrders&, const MaxNumIcebergOrders&) = default;
};
// The limit is an amount of the asset rather than a count, hence a double and the filter number
// codec in its description, where the count records use plain integers.
struct MaxPosition {
    double max_position = 0.0;
    friend bool operator==(const MaxPosition&, const MaxPosition&) = default;
};
// Deltas are whole basis points, so 100 means one percent. The above and below pairs are
// independent ranges, and a caller must choose the pair that fits the order's trigger direction
// before comparing.
struct TrailingDelta {
    std::uint64_t min_trailing_above_delta = 0;
    std::uint64_t max_trailing_above_delta = 0;
    std::uint64_t min_trailing_below_delta = 0;
    std::uint64_t max_trailing_below_delta = 0;
    friend bool operator==(const TrailingDelta&, const TrailingDelta&) = default;
};

using KnownFilter =
    std::variant<PriceFilter, PercentPrice, PercentPriceBySide, LotSize, MinNotional, Notional, IcebergParts,
                 MarketLotSize, MaxNumOrders, MaxNumAlgoOrders, MaxNumIcebergOrders, MaxPosition, TrailingDelta>;
using SymbolFilters = binance::models::SymbolFilter<KnownFilter>;
using RateLimits = binance::models::RateLimits;

// One tradable symbol with its rules. Status, order types, permissions and prevention modes are
// kept as text, not enums, so a value this program does not know still fits the record; code that
// compares them must use the exchange's own spelling.
struct SymbolData {
    std::string symbol;
    std::string status;
    std::string base_asset;
    // Precisions are held in 16 bits, which caps them at 65535. quote_precision and
    // quote_asset_precision are separate keys in the answer and neither is derived from the other.
    std::uint16_t base_asset_precision = 0;
    std::string quote_asset;
    std::uint16_t quote_precision = 0;
    std::uint16_t quote_asset_precision = 0;
    std::uint16_t base_commission_precision = 0;
    std::uint16_t quote_commission_precision = 0;
    std::vector<std::string> order_types;
    bool iceberg_allowed = false;
    bool oco_allowed = false;
    bool quote_order_qty_market_allowed = false;
    bool allow_trailing_stop = false;
    bool cancel_replace_allowed = false;
    bool is_spot_trading_allowed = false;
    bool is_margin_trading_allowed = false;
    // Equality of two symbols depends on the order of this list as well as its content, because
    // vectors compare element by element. The same holds for the text lists.
    std::vector<SymbolFilters> symbol_filters;
    std::vector<std::string> permissions;
    std::string default_self_trade_prevention_mode;
    std::vector<std::string> allowed_self_trade_prevention_modes;
    friend bool operator==(const SymbolData&, const SymbolData&) = default;
};

// The root record of the answer. Comparing two of these also compares server_time, so two fetches
// with identical symbols are still unequal when their times differ.
struct SymbolInfoResult {
    std::string timezone;
    std::uint64_t server_time = 0;
    std::vector<RateLimits> rate_limits;
    // The element type must itself be equality comparable, or the defaulted operator below would
    // be deleted.
    std::vector<platform::json::Value> exchange_filters;  // texts, or objects kept as they came
    std::vector<SymbolData> symbols;
    friend bool operator==(const SymbolInfoResult&, const SymbolInfoResult&) = default;
};

}  // namespace ri_vevizidav::binance::spot::models

// The specialization names a template from an enclosing namespace's scope, so it stands outside
// spot::models. It must also be declared before anything instantiates the template for
// KnownFilter.
template <>
struct ri_vevizidav::binance::models::KnownFilterTags<ri_vevizidav::binance::spot::models::KnownFilter> {
    // The entries follow the order of the alternatives in KnownFilter: index 0 is PriceFilter and
    // index 12 is TrailingDelta. The size is written out, so a fourteenth entry fails to compile,
    // but a forgotten one leaves an empty text at the end without an error.
    static constexpr std::array<std::string_view, 13> tags = {"PRICE_FILTER",           "PERCENT_PRICE",
                                                              "PERCENT_PRICE_BY_SIDE",  "LOT_SIZE",
                                                              "MIN_NOTIONAL",           "NOTIONAL",
                                                              "ICEBERG_PARTS",          "MARKET_LOT_SIZE",
                                                              "MAX_NUM_ORDERS",         "MAX_NUM_ALGO_ORDERS",
                                                              "MAX_NUM_ICEBERG_ORDERS", "MAX_POSITION",
                                                              "TRAILING_DELTA"};
};

namespace ri_vevizidav::binance::spot::models::detail {
using Real = binance::models::detail::FilterFloat;
}  // namespace ri_vevizidav::binance::spot::models::detail

// Inside these specializations the short name json resolves through the enclosing namespace
// platform, so no alias is needed here.
template <>
struct platform::json::Describe<ri_vevizidav::binance::spot::models::PercentPrice> {
    using T = ri_vevizidav::binance::spot::models::PercentPrice;
    using F = ri_vevizidav::binance::spot::models::detail::Real;
    // Each field ties a member to its snake-case and camel-case keys. The multipliers go through
    // the shared filter number codec F, while the integer window uses the default handling of its
    // type.
    static constexpr auto description =
        json::record<T>("PercentPrice", json::field(&T::multiplier_up, "multiplier_up", "multiplierUp").with<F>(),
                        json::field(&T::multiplier_down, "multiplier_down", "multiplierDown").with<F>(),
                        json::field(&T::avg_price_mins, "avg_price_mins", "avgPriceMins"));
};
template <>
struct platform::json::Describe<ri_vevizidav::binance::spot::models::PercentPriceBySide> {
    using T = ri_vevizidav::binance::spot::models::PercentPriceBySide;
    using F = ri_vevizidav::binance::spot::models::detail::Real;
    // The four multipliers differ by just one word in member and key, and all are doubles, so a
    // swapped pair would compile and silently exchange the bounds.
    static constexpr auto description = json::record<T>(
        "PercentPriceBySide", json::field(&T::bid_multiplier_up, "bid_multiplier_up", "bidMultiplierUp").with<F>(),
        json::field(&T::bid_multiplier_down, "bid_multiplier_down", "bidMultiplierDown").with<F>(),
        json::field(&T::ask_multiplier_up, "ask_multiplier_up", "askMultiplierUp").with<F>(),
        json::field(&T::ask_multiplier_down, "ask_multiplier_down", "askMultiplierDown").with<F>(),
        json::field(&T::avg_price_mins, "avg_price_mins", "avgPriceMins"));
};
template <>
struct platform::json::Describe<ri_vevizidav::binance::spot::models::MinNotional> {
    using T = ri_vevizidav::binance::spot::models::MinNotional;
    using F = ri_vevizidav::binance::spot::models::detail::Real;
    // The codec F is attached to the amount alone; the flag and the window are read as a plain
    // boolean and integer.
    static constexpr auto description =
        json::record<T>("MinNotional", json::field(&T::min_notional, "min_notional", "minNotional").with<F>(),
                        json::field(&T::apply_to_market, "apply_to_market", "applyToMarket"),
                        json::field(&T::avg_price_mins, "avg_price_mins", "avgPriceMins"));
};
template <>
struct platform::json::Describe<ri_vevizidav::binance::spot::models::Notional> {
    using T = ri_vevizidav::binance::spot::models::Notional;
    using F = ri_vevizidav::binance::spot::models::detail::Real;
    static constexpr auto description =
        json::record<T>("Notional", json::field(&T::min_notional, "min_notional", "minNotional").with<F>(),
                        json::field(&T::apply_min_to_market, "apply_min_to_market", "applyMinToMarket"),
                        json::field(&T::max_notional, "max_notional", "maxNotional").with<F>(),
                        json::field(&T::apply_max_to_market, "apply_max_to_market", "applyMaxToMarket"),
                        json::field(&T::avg_price_mins, "avg_price_mins", "avgPriceMins"));
};
template <>
struct platform::json::Describe<ri_vevizidav::binance::spot::models::IcebergParts> {
    using T = ri_vevizidav::binance::spot::models::IcebergParts;
    // One name is enough, since "limit" is spelled alike in both key styles.
    static constexpr auto description = json::record<T>("IcebergParts", json::field(&T::limit, "limit"));
};
template <>
struct platform::json::Describe<ri_vevizidav::binance::spot::models::MaxNumOrders> {
    using T = ri_vevizidav::binance::spot::models::MaxNumOrders;
    static constexpr auto description =
        json::record<T>("MaxNumOrders", json::field(&T::max_num_orders, "max_num_orders", "maxNumOrders"));
};
template <>
struct platform::json::Describe<ri_vevizidav::binance::spot::models::MaxNumAlgoOrders> {
    using T = ri_vevizidav::binance::spot::models::MaxNumAlgoOrders;
    static constexpr auto description = json::record<T>(
        "MaxNumAlgoOrders", json::field(&T::max_num_algo_orders, "max_num_algo_orders", "maxNumAlgoOrders"));
};
template <>
struct platform::json::Describe<ri_vevizidav::binance::spot::models::MaxNumIcebergOrders> {
    using T = ri_vevizidav::binance::spot::models::MaxNumIcebergOrders;
    static constexpr auto description =
        json::record<T>("MaxNumIcebergOrders",
                        json::field(&T::max_num_iceberg_orders, "max_num_iceberg_orders", "maxNumIcebergOrders"));
};
template <>
struct platform::json::Describe<ri_vevizidav::binance::spot::models::MaxPosition> {
    using T = ri_vevizidav::binance::spot::models::MaxPosition;
    using F = ri_vevizidav::binance::spot::models::detail::Real;
    static constexpr auto description =
        json::record<T>("MaxPosition", json::field(&T::max_position, "max_position", "maxPosition").with<F>());
};
template <>
struct platform::json::Describe<ri_vevizidav::binance::spot::models::TrailingDelta> {
    using T = ri_vevizidav::binance::spot::models::TrailingDelta;
    static constexpr auto description = json::record<T>(
        "TrailingDelta", json::field(&T::min_trailing_above_delta, "min_trailing_above_delta", "minTrailingAboveDelta"),
        json::field(&T::max_trailing_above_delta, "max_trailing_above_delta", "maxTrailingAboveDelta"),
        json::field(&T::min_trailing_below_delta, "min_trailing_below_delta", "minTrailingBelowDelta"),
        json::field(&T::max_trailing_below_delta, "max_trailing_below_delta", "maxTrailingBelowDelta"));
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::spot::models::KnownFilter> {
    // Internal tagging means the tag sits in the same object as the filter's fields:
    // {"filterType":"ICEBERG_PARTS","limit":10} selects IcebergParts and sets its limit to 10.
    // These tags must match KnownFilterTags exactly, or the two would disagree on which kinds are
    // known.
    static constexpr auto description = json::variants<ri_vevizidav::binance::spot::models::KnownFilter>(
        "SymbolFilters", json::Tagging::internal("filterType"),
        json::alternative<ri_vevizidav::binance::models::PriceFilter>("PRICE_FILTER"),
        json::alternative<ri_vevizidav::binance::spot::models::PercentPrice>("PERCENT_PRICE"),
        json::alternative<ri_vevizidav::binance::spot::models::PercentPriceBySide>("PERCENT_PRICE_BY_SIDE"),
        json::alternative<ri_vevizidav::binance::models::LotSize>("LOT_SIZE"),
        json::alternative<ri_vevizidav::binance::spot::models::MinNotional>("MIN_NOTIONAL"),
        json::alternative<ri_vevizidav::binance::spot::models::Notional>("NOTIONAL"),
        json::alternative<ri_vevizidav::binance::spot::models::IcebergParts>("ICEBERG_PARTS"),
        json::alternative<ri_vevizidav::binance::models::MarketLotSize>("MARKET_LOT_SIZE"),
        json::alternative<ri_vevizidav::binance::spot::models::MaxNumOrders>("MAX_NUM_ORDERS"),
        json::alternative<ri_vevizidav::binance::spot::models::MaxNumAlgoOrders>("MAX_NUM_ALGO_ORDERS"),
        json::alternative<ri_vevizidav::binance::spot::models::MaxNumIcebergOrders>("MAX_NUM_ICEBERG_ORDERS"),
        json::alternative<ri_vevizidav::binance::spot::models::MaxPosition>("MAX_POSITION"),
        json::alternative<ri_vevizidav::binance::spot::models::TrailingDelta>("TRAILING_DELTA"));
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::spot::models::SymbolData> {
    using T = ri_vevizidav::binance::spot::models::SymbolData;
    static constexpr auto description = json::record<T>(
        "SymbolData", json::field(&T::symbol, "symbol"), json::field(&T::status, "status"),
        json::field(&T::base_asset, "base_asset").alias("baseAsset"),
        json::field(&T::base_asset_precision, "base_asset_precision").alias("baseAssetPrecision"),
        json::field(&T::quote_asset, "quote_asset").alias("quoteAsset"),
        json::field(&T::quote_precision, "quote_precision").alias("quotePrecision"),
        json::field(&T::quote_asset_precision, "quote_asset_precision").alias("quoteAssetPrecision"),
        json::field(&T::base_commission_precision, "base_commission_precision").alias("baseCommissionPrecision"),
        json::field(&T::quote_commission_precision, "quote_commission_precision").alias("quoteCommissionPrecision"),
        json::field(&T::order_types, "order_types").alias("orderTypes"),
        json::field(&T::iceberg_allowed, "iceberg_allowed").alias("icebergAllowed"),
        json::field(&T::oco_allowed, "oco_allowed").alias("ocoAllowed"),
        json::field(&T::quote_order_qty_market_allowed, "quote_order_qty_market_allowed")
            .alias("quoteOrderQtyMarketAllowed"),
        json::field(&T::allow_trailing_stop, "allow_trailing_stop").alias("allowTrailingStop"),
        json::field(&T::cancel_replace_allowed, "cancel_replace_allowed").alias("cancelReplaceAllowed"),
        json::field(&T::is_spot_trading_allowed, "is_spot_trading_allowed").alias("isSpotTradingAllowed"),
        json::field(&T::is_margin_trading_allowed, "is_margin_trading_allowed").alias("isMarginTradingAllowed"),
        json::field(&T::symbol_filters, "symbol_filters").alias("filters"), json::field(&T::permissions, "permissions"),
        json::field(&T::default_self_trade_prevention_mode, "default_self_trade_prevention_mode")
            .alias("defaultSelfTradePreventionMode"),
        json::field(&T::allowed_self_trade_prevention_modes, "allowed_self_trade_prevention_modes")
            .alias("allowedSelfTradePreventionModes"));
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::spot::models::SymbolInfoResult> {
    using T = ri_vevizidav::binance::spot::models::SymbolInfoResult;
    // Nested records are reached through the element types: "symbols" leads to the SymbolData
    // description above and from there to the filters.
    static constexpr auto description =
        json::record<T>("SymbolInfoResult", json::field(&T::timezone, "timezone"),
                        json::field(&T::server_time, "server_time").alias("serverTime"),
                        json::field(&T::rate_limits, "rate_limits").alias("rateLimits"),
                        json::field(&T::exchange_filters, "exchange_filters").alias("exchangeFilters"),
                        json::field(&T::symbols, "symbols"));
};
