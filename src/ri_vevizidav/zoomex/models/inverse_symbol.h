#pragma once

// The trading rules of one contract of Zoomex's inverse market, as "/public/v1/symbols" lists them: read only (the
// inverse client asks for them on every lookup). The price filter is text, as Zoomex sends it; only "name" is
// required: a field Zoomex leaves out reads as zero or empty.

#include <cstdint>
#include <string>

#include "platform/json/json.h"

namespace ri_vevizidav::zoomex::models::inverse {

struct LeverageFilter {
    std::uint16_t min_leverage = 0;
    std::uint16_t max_leverage = 0;
    std::string leverage_step;
    friend bool operator==(const LeverageFilter&, const LeverageFilter&) = default;
};

struct PriceFilter {
    std::string min_price;
    std::string max_price;
    std::string tick_size;
    friend bool operator==(const PriceFilter&, const PriceFilter&) = default;
};

struct LotSizeFilter {
    double max_trading_quantity = 0.0;
    double min_trading_quantity = 0.0;
    double quantity_step = 0.0;
    std::string post_only_max_trading_qty;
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

}  // namespace ri_vevizidav::zoomex::models::inverse

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::models::inverse::LeverageFilter> {
    using T = ri_vevizidav::zoomex::models::inverse::LeverageFilter;
    static constexpr auto description =
        json::record<T>("LeverageFilter", json::field(&T::min_leverage, "min_leverage").defaulted(),
                        json::field(&T::max_leverage, "max_leverage").defaulted(),
                        json::field(&T::leverage_step, "leverage_step").defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::models::inverse::PriceFilter> {
    using T = ri_vevizidav::zoomex::models::inverse::PriceFilter;
    static constexpr auto description = json::record<T>(
        "PriceFilter", json::field(&T::min_price, "min_price").defaulted(),
        json::field(&T::max_price, "max_price").defaulted(), json::field(&T::tick_size, "tick_size").defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::models::inverse::LotSizeFilter> {
    using T = ri_vevizidav::zoomex::models::inverse::LotSizeFilter;
    static constexpr auto description = json::record<T>(
        "LotSizeFilter",
        json::field(&T::max_trading_quantity, "max_trading_quantity").alias("max_trading_qty").defaulted(),
        json::field(&T::min_trading_quantity, "min_trading_quantity").alias("min_trading_qty").defaulted(),
        json::field(&T::quantity_step, "quantity_step").alias("qty_step").defaulted(),
        json::field(&T::post_only_max_trading_qty, "post_only_max_trading_qty").defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::models::inverse::SymbolInfoResult> {
    using T = ri_vevizidav::zoomex::models::inverse::SymbolInfoResult;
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
