#pragma once

// The trading rules of one symbol of Zoomex's linear (USDT-contract) market, as "/public/v1/symbols" lists them: read
// from Zoomex's answer and from the text the linear client keeps in the shared cache, and written to that text
// (price-filter numbers as texts of their shortest decimal form, so the written text reads back to the same values).
// Only "name" is required: a field Zoomex leaves out reads as zero or empty.

#include <cstdint>
#include <string>

#include "platform/json/json.h"
#include "ri_vevizidav/zoomex/models/order.h"

namespace ri_vevizidav::zoomex::models::linear {

struct LeverageFilter {
    std::uint16_t min_leverage = 0;
    std::uint16_t max_leverage = 0;
    std::string leverage_step;
    friend bool operator==(const LeverageFilter&, const LeverageFilter&) = default;
};

struct PriceFilter {
    double min_price = 0.0;
    double max_price = 0.0;
    double tick_size = 0.0;
    friend bool operator==(const PriceFilter&, const PriceFilter&) = default;
};

struct LotSizeFilter {
    double max_trading_quantity = 0.0;
    double min_trading_quantity = 0.0;
    double quantity_step = 0.0;
    double post_only_max_trading_qty = 0.0;
    friend bool operator==(const LotSizeFilter&, const LotSizeFilter&) = default;
};

struct SymbolInfoResult {
    std::string name;
    std::string status;
    std::string base_currency;
    std::string quote_currency;
    std::uint8_t price_scale = 0;
    std::string taker_fee;
    std::string maker_fee;
    std::uint16_t funding_interval = 0;
    LeverageFilter leverage_filter;
    PriceFilter price_filter;
    LotSizeFilter lot_size_filter;
    friend bool operator==(const SymbolInfoResult&, const SymbolInfoResult&) = default;
};

}  // namespace ri_vevizidav::zoomex::models::linear

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::models::linear::LeverageFilter> {
    using T = ri_vevizidav::zoomex::models::linear::LeverageFilter;
    static constexpr auto description =
        json::record<T>("LeverageFilter", json::field(&T::min_leverage, "min_leverage").defaulted(),
                        json::field(&T::max_leverage, "max_leverage").defaulted(),
                        json::field(&T::leverage_step, "leverage_step").defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::models::linear::PriceFilter> {
    using T = ri_vevizidav::zoomex::models::linear::PriceFilter;
    using N = ri_vevizidav::zoomex::models::NumberText;
    static constexpr auto description =
        json::record<T>("PriceFilter", json::field(&T::min_price, "min_price").with<N>().defaulted(),
                        json::field(&T::max_price, "max_price").with<N>().defaulted(),
                        json::field(&T::tick_size, "tick_size").with<N>().defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::models::linear::LotSizeFilter> {
    using T = ri_vevizidav::zoomex::models::linear::LotSizeFilter;
    using N = ri_vevizidav::zoomex::models::NumberText;
    static constexpr auto description = json::record<T>(
        "LotSizeFilter",
        json::field(&T::max_trading_quantity, "max_trading_quantity").alias("max_trading_qty").defaulted(),
        json::field(&T::min_trading_quantity, "min_trading_quantity").alias("min_trading_qty").defaulted(),
        json::field(&T::quantity_step, "quantity_step").alias("qty_step").defaulted(),
        json::field(&T::post_only_max_trading_qty, "post_only_max_trading_qty").with<N>().defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::models::linear::SymbolInfoResult> {
    using T = ri_vevizidav::zoomex::models::linear::SymbolInfoResult;
    static constexpr auto description = json::record<T>(
        "SymbolInfoResult", json::field(&T::name, "name"), json::field(&T::status, "status").defaulted(),
        json::field(&T::base_currency, "base_currency").defaulted(),
        json::field(&T::quote_currency, "quote_currency").defaulted(),
        json::field(&T::price_scale, "price_scale").defaulted(), json::field(&T::taker_fee, "taker_fee").defaulted(),
        json::field(&T::maker_fee, "maker_fee").defaulted(),
        json::field(&T::funding_interval, "funding_interval").defaulted(),
        json::field(&T::leverage_filter, "leverage_filter").defaulted(),
        json::field(&T::price_filter, "price_filter").defaulted(),
        json::field(&T::lot_size_filter, "lot_size_filter").defaulted());
};
