#pragma once

// What the symbol records of both Zoomex markets share: the leverage filter and the record around the market's own
// price and lot-size filters (linear_symbol.h, inverse_symbol.h). Required: what the symbol information and the
// placement checks take (name, base and quote currencies, both filters); any other field Zoomex leaves out reads as
// zero or empty.

#include <cstdint>
#include <string>

#include "platform/json/json.h"

namespace ri_vevizidav::zoomex::models {

struct LeverageFilter {
    std::uint16_t min_leverage = 0;
    std::uint16_t max_leverage = 0;
    std::string leverage_step;
    friend bool operator==(const LeverageFilter&, const LeverageFilter&) = default;
};

// One symbol of "/public/v1/symbols", with the market's filters.
template <class PriceFilter, class LotSizeFilter>
struct SymbolRecord {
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
    friend bool operator==(const SymbolRecord&, const SymbolRecord&) = default;
};

}  // namespace ri_vevizidav::zoomex::models

template <>
struct platform::json::Describe<ri_vevizidav::zoomex::models::LeverageFilter> {
    using T = ri_vevizidav::zoomex::models::LeverageFilter;
    static constexpr auto description =
        json::record<T>("LeverageFilter", json::field(&T::min_leverage, "min_leverage").defaulted(),
                        json::field(&T::max_leverage, "max_leverage").defaulted(),
                        json::field(&T::leverage_step, "leverage_step").defaulted());
};

template <class PriceFilter, class LotSizeFilter>
struct platform::json::Describe<ri_vevizidav::zoomex::models::SymbolRecord<PriceFilter, LotSizeFilter>> {
    using T = ri_vevizidav::zoomex::models::SymbolRecord<PriceFilter, LotSizeFilter>;
    static constexpr auto description = json::record<T>(
        "SymbolInfoResult", json::field(&T::name, "name"), json::field(&T::status, "status").defaulted(),
        json::field(&T::base_currency, "base_currency"), json::field(&T::quote_currency, "quote_currency"),
        json::field(&T::price_scale, "price_scale").defaulted(), json::field(&T::taker_fee, "taker_fee").defaulted(),
        json::field(&T::maker_fee, "maker_fee").defaulted(),
        json::field(&T::funding_interval, "funding_interval").defaulted(),
        json::field(&T::leverage_filter, "leverage_filter").defaulted(), json::field(&T::price_filter, "price_filter"),
        json::field(&T::lot_size_filter, "lot_size_filter"));
};
