#pragma once

// The trading rules of one symbol of Zoomex's linear (USDT-contract) market, as "/public/v1/symbols" lists them: read
// from Zoomex's answer and from the text the linear client keeps in the shared cache, and written to that text
// (price-filter numbers as texts of their shortest decimal form, so the written text reads back to the same values).
// Required: the tick size and the lot size's minimum, maximum and step; any other field Zoomex leaves out reads as
// zero or empty.

#include <cstdint>
#include <string>

#include "platform/json/json.h"
#include "ri_vevizidav/zoomex/models/symbol.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::zoomex::models::linear {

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

using SymbolInfoResult = SymbolRecord<PriceFilter, LotSizeFilter>;

}  // namespace ri_vevizidav::zoomex::models::linear

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::models::linear::PriceFilter> {
    using T = ri_vevizidav::zoomex::models::linear::PriceFilter;
    using N = zq_core::utils::NumberText;
    static constexpr auto description =
        json::record<T>("PriceFilter", json::field(&T::min_price, "min_price").with<N>().defaulted(),
                        json::field(&T::max_price, "max_price").with<N>().defaulted(),
                        json::field(&T::tick_size, "tick_size").with<N>());
};

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::models::linear::LotSizeFilter> {
    using T = ri_vevizidav::zoomex::models::linear::LotSizeFilter;
    using N = zq_core::utils::NumberText;
    static constexpr auto description = json::record<T>(
        "LotSizeFilter", json::field(&T::max_trading_quantity, "max_trading_quantity").alias("max_trading_qty"),
        json::field(&T::min_trading_quantity, "min_trading_quantity").alias("min_trading_qty"),
        json::field(&T::quantity_step, "quantity_step").alias("qty_step"),
        json::field(&T::post_only_max_trading_qty, "post_only_max_trading_qty").with<N>().defaulted());
};
