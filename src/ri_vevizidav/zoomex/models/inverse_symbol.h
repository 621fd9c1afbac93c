#pragma once

// The trading rules of one contract of Zoomex's inverse market, as "/public/v1/symbols" lists them: read only (the
// inverse client asks for them on every lookup). The price filter is text, as Zoomex sends it. Required: the tick
// size and the lot size's minimum and step, which the symbol information takes; any other field Zoomex leaves out
// reads as zero or empty.

#include <cstdint>
#include <string>

#include "platform/json/json.h"
#include "ri_vevizidav/zoomex/models/symbol.h"

namespace ri_vevizidav::zoomex::models::inverse {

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

using SymbolInfoResult = SymbolRecord<PriceFilter, LotSizeFilter>;

}  // namespace ri_vevizidav::zoomex::models::inverse

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::models::inverse::PriceFilter> {
    using T = ri_vevizidav::zoomex::models::inverse::PriceFilter;
    static constexpr auto description =
        json::record<T>("PriceFilter", json::field(&T::min_price, "min_price").defaulted(),
                        json::field(&T::max_price, "max_price").defaulted(), json::field(&T::tick_size, "tick_size"));
};

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::models::inverse::LotSizeFilter> {
    using T = ri_vevizidav::zoomex::models::inverse::LotSizeFilter;
    static constexpr auto description = json::record<T>(
        "LotSizeFilter",
        json::field(&T::max_trading_quantity, "max_trading_quantity").alias("max_trading_qty").defaulted(),
        json::field(&T::min_trading_quantity, "min_trading_quantity").alias("min_trading_qty"),
        json::field(&T::quantity_step, "quantity_step").alias("qty_step"),
        json::field(&T::post_only_max_trading_qty, "post_only_max_trading_qty").defaulted());
};
