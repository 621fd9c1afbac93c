/*
 * Defines the set of seven filter kinds and how JSON selects among them. The variant lists the
 * types, the tag array their names, and the description ties each name to its type. The three
 * lists are kept by hand and have to agree, so a new kind goes into all of them.
 */
#pragma once

// The filter kinds the USD-M futures market reads from its exchange information, which the options market reads
// too (binance/models/filters.h: other kinds are kept opaque).

#include <array>
#include <string_view>
#include <variant>

#include "platform/json/json.h"
#include "ri_vevizidav/binance/models/filters.h"

namespace ri_vevizidav::binance::models {

using UsdmFilter =
    std::variant<PriceFilter, PercentPrice, LotSize, MinNotional, MarketLotSize, MaxNumOrders, MaxNumAlgoOrders>;
using UsdmSymbolFilters = SymbolFilter<UsdmFilter>;

}  // namespace ri_vevizidav::binance::models

template <>
struct ri_vevizidav::binance::models::KnownFilterTags<ri_vevizidav::binance::models::UsdmFilter> {
    // The size is written out: an eighth entry would not compile, but a removed one would leave an
    // empty tag at the end without an error.
    static constexpr std::array<std::string_view, 7> tags = {"PRICE_FILTER",       "PERCENT_PRICE",   "LOT_SIZE",
                                                             "MIN_NOTIONAL",       "MARKET_LOT_SIZE", "MAX_NUM_ORDERS",
                                                             "MAX_NUM_ALGO_ORDERS"};
};

template <>
struct platform::json::Describe<ri_vevizidav::binance::models::UsdmFilter> {
    // The tag sits inside the filter's own object: one with "filterType": "LOT_SIZE" is read as a
    // LotSize.
    static constexpr auto description = json::variants<ri_vevizidav::binance::models::UsdmFilter>(
        "SymbolFilters", json::Tagging::internal("filterType"),
        json::alternative<ri_vevizidav::binance::models::PriceFilter>("PRICE_FILTER"),
        json::alternative<ri_vevizidav::binance::models::PercentPrice>("PERCENT_PRICE"),
        json::alternative<ri_vevizidav::binance::models::LotSize>("LOT_SIZE"),
        json::alternative<ri_vevizidav::binance::models::MinNotional>("MIN_NOTIONAL"),
        json::alternative<ri_vevizidav::binance::models::MarketLotSize>("MARKET_LOT_SIZE"),
        json::alternative<ri_vevizidav::binance::models::MaxNumOrders>("MAX_NUM_ORDERS"),
        json::alternative<ri_vevizidav::binance::models::MaxNumAlgoOrders>("MAX_NUM_ALGO_ORDERS"));
};
