/*
 * Models the instrument lists as three parallel families of plain structs, each nesting filters in
 * an entry and entries in a result. A Describe specialisation per struct maps its members to
 * Bybit's keys and picks the reader and writer for each value, so one description serves both the
 * exchange's answers and the cached text. The families share no structs, even where members match,
 * because their keys and field order differ by market. The specialisations run from the inner
 * filters out to the results, and the reader list at the end depends on all of them.
 */
#pragma once

// Bybit's instrument lists ("/v5/market/instruments-info") in the three shapes of its markets: futures (linear
// and inverse), spot and option, each a result (category and list), an entry per instrument and the filters
// of an entry. They are read from Bybit's answers and from the text a client keeps in the shared cache, and
// written to that text: numbers that Bybit sends as numbers or texts are written back as texts of their
// shortest decimal form, so the written text reads back to the same values.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/extern_reader.h"
#include "platform/json/json.h"
#include "ri_vevizidav/bybit/models/response.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::bybit::models {

// ---- futures (linear and inverse) ----

struct GetLinearLeverageFilter {
    // Only the futures entries carry a leverage filter; the spot and option shapes have none.
    double min_leverage = 0.0;
    double max_leverage = 0.0;
    double leverage_step = 0.0;
    friend bool operator==(const GetLinearLeverageFilter&, const GetLinearLeverageFilter&) = default;
};

// Same members as GetOptionPriceFilter, but a separate type with its own description, so a change
// here does not reach the options.
struct GetLinearPriceFilter {
    double min_price = 0.0;
    double max_price = 0.0;
    double tick_size = 0.0;
    friend bool operator==(const GetLinearPriceFilter&, const GetLinearPriceFilter&) = default;
};

// The maximum comes before the minimum, as Bybit lists them.
struct GetLinearLotSizeFilter {
    // All four are doubles, so a positional initialiser in the usual minimum-first order compiles
    // and swaps the limits: {100, 1, 0.5} means a maximum of 100, a minimum of 1 and a step of
    // 0.5.
    double max_order_qty = 0.0;
    double min_order_qty = 0.0;
    double qty_step = 0.0;
    double post_only_max_order_qty = 0.0;
    friend bool operator==(const GetLinearLotSizeFilter&, const GetLinearLotSizeFilter&) = default;
};

// Linear and inverse contracts share this entry; which of the two it is shows in the category of
// the enclosing result, not in the entry itself. Code that passes entries on alone must carry the
// category along.
struct GetFuturesSymbolData {
    std::string symbol;
    std::string contract_type;
    std::string status;
    std::string base_coin;
    std::string quote_coin;
    std::uint64_t launch_time = 0;
    // A double, although launch_time is an integer. Whole milliseconds are exact in a double up to
    // 2^53 (9007199254740992), so present-day times of 13 digits lose nothing.
    double delivery_time = 0.0;
    // Kept as the received text, so an empty text survives reading and writing unchanged, which a
    // number could not express.
    std::string delivery_fee_rate;
    double price_scale = 0.0;
    GetLinearLeverageFilter leverage_filter;
    GetLinearPriceFilter price_filter;
    GetLinearLotSizeFilter lot_size_filter;
    bool unified_margin_trade = false;
    std::uint64_t funding_interval = 0;
    std::string settle_coin;
    // Goes down into the three filters and compares doubles exactly. That works between a fetched
    // entry and one read back from the cache because the shortest decimal form restores the same
    // double.
    friend bool operator==(const GetFuturesSymbolData&, const GetFuturesSymbolData&) = default;
};

struct GetFuturesSymbolResult {
    std::string category;  // "linear" or "inverse"
    std::vector<GetFuturesSymbolData> list;
    friend bool operator==(const GetFuturesSymbolResult&, const GetFuturesSymbolResult&) = default;
};

// ---- spot ----

// Here the minimum comes before the maximum.
struct GetSpotLotSizeFilter {
    // The spot shape has precisions where the futures and option filters have a quantity step, so
    // code that rounds quantities cannot treat the lot-size filters alike.
    double base_precision = 0.0;
    double quote_precision = 0.0;
    double min_order_qty = 0.0;
    double max_order_qty = 0.0;
    // These two limit the order's amount, apart from the quantity limits above; an order has to be
    // checked against both pairs.
    double min_order_amt = 0.0;
    double max_order_amt = 0.0;
    // The most a market order may ask in the base coin; none where the list leaves it out.
    std::optional<double> max_market_order_qty;
    // An absent max_market_order_qty equals only another absent one; it differs from a present 0.
    friend bool operator==(const GetSpotLotSizeFilter&, const GetSpotLotSizeFilter&) = default;
};

// Only the tick size is modelled for spot; unlike the futures and option price filters there is no
// minimum or maximum price to check.
struct GetSpotPriceFilter {
    double tick_size = 0.0;
    friend bool operator==(const GetSpotPriceFilter&, const GetSpotPriceFilter&) = default;
};

// The lot-size filter comes before the price filter in this shape.
struct GetSpotSymbolData {
    std::string symbol;
    std::string base_coin;
    std::string quote_coin;
    // Held as text without interpretation, so no set of allowed values is enforced on reading.
    std::string innovation;
    std::string status;
    GetSpotLotSizeFilter lot_size_filter;
    GetSpotPriceFilter price_filter;
    friend bool operator==(const GetSpotSymbolData&, const GetSpotSymbolData&) = default;
};

// The list has the same outline as the futures and option results but its own entry type, so a
// spot answer cannot be passed where another market's result is expected.
struct GetSpotSymbolResult {
    std::string category;
    std::vector<GetSpotSymbolData> list;
    friend bool operator==(const GetSpotSymbolResult&, const GetSpotSymbolResult&) = default;
};

// ---- option ----

struct GetOptionPriceFilter {
    double min_price = 0.0;
    double max_price = 0.0;
    double tick_size = 0.0;
    friend bool operator==(const GetOptionPriceFilter&, const GetOptionPriceFilter&) = default;
};

// Maximum first, as in the futures lot-size filter, but without a post-only limit.
struct GetOptionLotSizeFilter {
    double max_order_qty = 0.0;
    double min_order_qty = 0.0;
    double qty_step = 0.0;
    friend bool operator==(const GetOptionLotSizeFilter&, const GetOptionLotSizeFilter&) = default;
};

// Close to the futures entry, with options_type in place of contract_type and without leverage
// filter, price scale, margin flag and funding interval.
struct GetOptionSymbolData {
    std::string symbol;        // BTC-29DEC23-40000-C
    std::string options_type;  // "Call" or "Put"
    std::string status;
    std::string base_coin;
    std::string quote_coin;
    std::uint64_t launch_time = 0;
    double delivery_time = 0.0;  // milliseconds since the epoch
    std::string delivery_fee_rate;
    // Price filter before lot-size filter, the reverse of the spot entry; the types differ, so a
    // positional mix-up does not compile.
    GetOptionPriceFilter price_filter;
    GetOptionLotSizeFilter lot_size_filter;
    std::string settle_coin;
    friend bool operator==(const GetOptionSymbolData&, const GetOptionSymbolData&) = default;
};

struct GetOptionSymbolResult {
    std::string category;
    std::vector<GetOptionSymbolData> list;
    friend bool operator==(const GetOptionSymbolResult&, const GetOptionSymbolResult&) = default;
};

namespace detail {
// Read from a number or a text, written as the text of the number.
using Decimal = zq_core::utils::NumberText;
using IntegerOrText = zq_core::utils::UnsignedText;
}  // namespace detail

}  // namespace ri_vevizidav::bybit::models

// Gives a double member the reader and writer that accept a number or a text and write a text. A
// received "0.10" becomes 0.1 and is written as "0.1": the digits may change, the value does not.
// The macro needs an alias T in scope and spells out the detail namespace because it is used
// outside the models namespace.
#define KN_BYBIT_DECIMAL(member, name, key) \
    json::field(&T::member, name, key).with<ri_vevizidav::bybit::models::detail::Decimal>()

// The json:: prefix resolves here without platform:: because the specialisation belongs to
// platform::json, so lookup also searches the enclosing platform namespace.
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::GetLinearLeverageFilter> {
    using T = ri_vevizidav::bybit::models::GetLinearLeverageFilter;
    static constexpr auto description =
        json::record<T>("GetLinearLeverageFilter", KN_BYBIT_DECIMAL(min_leverage, "min_leverage", "minLeverage"),
                        KN_BYBIT_DECIMAL(max_leverage, "max_leverage", "maxLeverage"),
                        KN_BYBIT_DECIMAL(leverage_step, "leverage_step", "leverageStep"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::GetLinearPriceFilter> {
    using T = ri_vevizidav::bybit::models::GetLinearPriceFilter;
    static constexpr auto description = json::record<T>(
        "GetLinearPriceFilter", KN_BYBIT_DECIMAL(min_price, "min_price", "minPrice"),
        KN_BYBIT_DECIMAL(max_price, "max_price", "maxPrice"), KN_BYBIT_DECIMAL(tick_size, "tick_size", "tickSize"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::GetLinearLotSizeFilter> {
    using T = ri_vevizidav::bybit::models::GetLinearLotSizeFilter;
    // The order of the fields follows the struct, maximum before minimum. Member and key are
    // paired by hand and the members are all doubles, so a crossed pair would compile and exchange
    // two limits.
    static constexpr auto description =
        json::record<T>("GetLinearLotSizeFilter", KN_BYBIT_DECIMAL(max_order_qty, "max_order_qty", "maxOrderQty"),
                        KN_BYBIT_DECIMAL(min_order_qty, "min_order_qty", "minOrderQty"),
                        KN_BYBIT_DECIMAL(qty_step, "qty_step", "qtyStep"),
                        KN_BYBIT_DECIMAL(post_only_max_order_qty, "post_only_max_order_qty", "postOnlyMaxOrderQty"));
};

// Comes after the three filter descriptions it relies on. A specialisation must be declared before
// anything instantiates the general template for that type, so a new nested record needs its
// Describe above the record that holds it.
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::GetFuturesSymbolData> {
    using T = ri_vevizidav::bybit::models::GetFuturesSymbolData;
    // Three kinds of value are mixed here. The decimals and launch_time use the lenient types and
    // are written as text, the filters use their own descriptions, and unified_margin_trade and
    // funding_interval have no special reader, so they follow the JSON layer's plain handling of a
    // bool and an unsigned integer.
    static constexpr auto description = json::record<T>(
        "GetFuturesSymbolData", json::field(&T::symbol, "symbol"),
        json::field(&T::contract_type, "contract_type", "contractType"), json::field(&T::status, "status"),
        json::field(&T::base_coin, "base_coin", "baseCoin"), json::field(&T::quote_coin, "quote_coin", "quoteCoin"),
        json::field(&T::launch_time, "launch_time", "launchTime")
            .with<ri_vevizidav::bybit::models::detail::IntegerOrText>(),
        KN_BYBIT_DECIMAL(delivery_time, "delivery_time", "deliveryTime"),
        json::field(&T::delivery_fee_rate, "delivery_fee_rate", "deliveryFeeRate"),
        KN_BYBIT_DECIMAL(price_scale, "price_scale", "priceScale"),
        json::field(&T::leverage_filter, "leverage_filter", "leverageFilter"),
        json::field(&T::price_filter, "price_filter", "priceFilter"),
        json::field(&T::lot_size_filter, "lot_size_filter", "lotSizeFilter"),
        json::field(&T::unified_margin_trade, "unified_margin_trade", "unifiedMarginTrade"),
        json::field(&T::funding_interval, "funding_interval", "fundingInterval"),
        json::field(&T::settle_coin, "settle_coin", "settleCoin"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::GetFuturesSymbolResult> {
    using T = ri_vevizidav::bybit::models::GetFuturesSymbolResult;
    static constexpr auto description =
        json::record<T>("GetFuturesSymbolResult", json::field(&T::category, "category"), json::field(&T::list, "list"));
};

// The one description in these shapes with a field that may be missing; the others in the record
// are not marked as defaulted.
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::GetSpotLotSizeFilter> {
    using T = ri_vevizidav::bybit::models::GetSpotLotSizeFilter;
    // The last field needs both parts: OptionalNumberText handles the value when the key is there,
    // and defaulted() lets the key be missing, which leaves the member as nullopt. Without
    // defaulted(), an entry lacking maxMarketOrderQty would fail to read.
    static constexpr auto description =
        json::record<T>("GetSpotLotSizeFilter", KN_BYBIT_DECIMAL(base_precision, "base_precision", "basePrecision"),
                        KN_BYBIT_DECIMAL(quote_precision, "quote_precision", "quotePrecision"),
                        KN_BYBIT_DECIMAL(min_order_qty, "min_order_qty", "minOrderQty"),
                        KN_BYBIT_DECIMAL(max_order_qty, "max_order_qty", "maxOrderQty"),
                        KN_BYBIT_DECIMAL(min_order_amt, "min_order_amt", "minOrderAmt"),
                        KN_BYBIT_DECIMAL(max_order_amt, "max_order_amt", "maxOrderAmt"),
                        json::field(&T::max_market_order_qty, "max_market_order_qty", "maxMarketOrderQty")
                            .with<zq_core::utils::OptionalNumberText>()
                            .defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::GetSpotPriceFilter> {
    using T = ri_vevizidav::bybit::models::GetSpotPriceFilter;
    static constexpr auto description =
        json::record<T>("GetSpotPriceFilter", KN_BYBIT_DECIMAL(tick_size, "tick_size", "tickSize"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::GetSpotSymbolData> {
    using T = ri_vevizidav::bybit::models::GetSpotSymbolData;
    // Lists lotSizeFilter before priceFilter to match the struct. There are no times or numbers at
    // this level, so no lenient reader is needed; the numbers sit in the two filters.
    static constexpr auto description = json::record<T>(
        "GetSpotSymbolData", json::field(&T::symbol, "symbol"), json::field(&T::base_coin, "base_coin", "baseCoin"),
        json::field(&T::quote_coin, "quote_coin", "quoteCoin"), json::field(&T::innovation, "innovation"),
        json::field(&T::status, "status"), json::field(&T::lot_size_filter, "lot_size_filter", "lotSizeFilter"),
        json::field(&T::price_filter, "price_filter", "priceFilter"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::GetSpotSymbolResult> {
    using T = ri_vevizidav::bybit::models::GetSpotSymbolResult;
    static constexpr auto description =
        json::record<T>("GetSpotSymbolResult", json::field(&T::category, "category"), json::field(&T::list, "list"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::GetOptionPriceFilter> {
    using T = ri_vevizidav::bybit::models::GetOptionPriceFilter;
    static constexpr auto description = json::record<T>(
        "GetOptionPriceFilter", KN_BYBIT_DECIMAL(min_price, "min_price", "minPrice"),
        KN_BYBIT_DECIMAL(max_price, "max_price", "maxPrice"), KN_BYBIT_DECIMAL(tick_size, "tick_size", "tickSize"));
};

// Reuses the key names of the futures lot-size filter but leaves out postOnlyMaxOrderQty. Reading
// options through the futures type would therefore demand a field that this shape does not have.
template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::GetOptionLotSizeFilter> {
    using T = ri_vevizidav::bybit::models::GetOptionLotSizeFilter;
    static constexpr auto description =
        json::record<T>("GetOptionLotSizeFilter", KN_BYBIT_DECIMAL(max_order_qty, "max_order_qty", "maxOrderQty"),
                        KN_BYBIT_DECIMAL(min_order_qty, "min_order_qty", "minOrderQty"),
                        KN_BYBIT_DECIMAL(qty_step, "qty_step", "qtyStep"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::GetOptionSymbolData> {
    using T = ri_vevizidav::bybit::models::GetOptionSymbolData;
    // launch_time goes through the unsigned integer type and delivery_time through the decimal
    // one, matching the member types. Both accept a number or a text and are written as text, as
    // in the futures entry.
    static constexpr auto description = json::record<T>(
        "GetOptionSymbolData", json::field(&T::symbol, "symbol"),
        json::field(&T::options_type, "options_type", "optionsType"), json::field(&T::status, "status"),
        json::field(&T::base_coin, "base_coin", "baseCoin"), json::field(&T::quote_coin, "quote_coin", "quoteCoin"),
        json::field(&T::launch_time, "launch_time", "launchTime")
            .with<ri_vevizidav::bybit::models::detail::IntegerOrText>(),
        KN_BYBIT_DECIMAL(delivery_time, "delivery_time", "deliveryTime"),
        json::field(&T::delivery_fee_rate, "delivery_fee_rate", "deliveryFeeRate"),
        json::field(&T::price_filter, "price_filter", "priceFilter"),
        json::field(&T::lot_size_filter, "lot_size_filter", "lotSizeFilter"),
        json::field(&T::settle_coin, "settle_coin", "settleCoin"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::GetOptionSymbolResult> {
    using T = ri_vevizidav::bybit::models::GetOptionSymbolResult;
    static constexpr auto description =
        json::record<T>("GetOptionSymbolResult", json::field(&T::category, "category"), json::field(&T::list, "list"));
};

#undef KN_BYBIT_DECIMAL

// The readers of these records and of their answers' envelopes, compiled once in instrument_readers.cpp
// (platform/json/extern_reader.h).
#define KN_BYBIT_INSTRUMENT_READERS(declare)                                                             \
    declare(ri_vevizidav::bybit::models::GetLinearLeverageFilter);                                       \
    declare(ri_vevizidav::bybit::models::GetLinearPriceFilter);                                          \
    declare(ri_vevizidav::bybit::models::GetLinearLotSizeFilter);                                        \
    declare(ri_vevizidav::bybit::models::GetFuturesSymbolData);                                          \
    declare(ri_vevizidav::bybit::models::GetFuturesSymbolResult);                                        \
    declare(ri_vevizidav::bybit::models::GetSpotLotSizeFilter);                                          \
    declare(ri_vevizidav::bybit::models::GetSpotPriceFilter);                                            \
    declare(ri_vevizidav::bybit::models::GetSpotSymbolData);                                             \
    declare(ri_vevizidav::bybit::models::GetSpotSymbolResult);                                           \
    declare(ri_vevizidav::bybit::models::GetOptionPriceFilter);                                          \
    declare(ri_vevizidav::bybit::models::GetOptionLotSizeFilter);                                        \
    declare(ri_vevizidav::bybit::models::GetOptionSymbolData);                                           \
    declare(ri_vevizidav::bybit::models::GetOptionSymbolResult);                                         \
    declare(ri_vevizidav::bybit::models::Response<ri_vevizidav::bybit::models::GetFuturesSymbolResult>); \
    declare(ri_vevizidav::bybit::models::Response<ri_vevizidav::bybit::models::GetSpotSymbolResult>);    \
    declare(ri_vevizidav::bybit::models::Response<ri_vevizidav::bybit::models::GetOptionSymbolResult>)
// Passing the macro as an argument lets one list serve both these declarations and the place that
// compiles the readers. It has to stay below every Describe, since the readers depend on them. A
// new record needs a line in the list, and a new result also its Response envelope; the last line
// stays without a semicolon because the one here ends it.
KN_BYBIT_INSTRUMENT_READERS(KN_JSON_EXTERN_READER);
