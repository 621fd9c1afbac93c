#pragma once

// The spot exchange information ("/api/v3/exchangeInfo"): the answer and the trading rules of each symbol. Read
// from MEXC's camel-case keys and from the records' own snake-case names, under which the records are written to
// the shared cache; the five amounts read from a number or a decimal text and are written as text. The rate
// limits, exchange filters, order types, symbol filters and permissions are lists of plain texts.
//
// MEXC's documented symbol leaves out "quoteAmountPrecisionMarket", "maxQuoteAmountMarket" and "fullName": those
// read as absent (0, no upper bound, empty text), so that such an answer still reads.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::mexc::models {

struct SymbolData {
    std::string symbol;
    std::string status;
    std::string base_asset;
    std::uint16_t base_asset_precision = 0;
    std::string quote_asset;
    std::uint16_t quote_precision = 0;
    std::uint16_t quote_asset_precision = 0;
    std::uint16_t base_commission_precision = 0;
    std::uint16_t quote_commission_precision = 0;
    std::vector<std::string> order_types;
    bool is_spot_trading_allowed = false;
    bool is_margin_trading_allowed = false;
    std::vector<std::string> symbol_filters;
    std::vector<std::string> permissions;
    double quote_amount_precision = 0.0;
    double base_size_precision = 0.0;
    double max_quote_amount = 0.0;
    std::string maker_commission;
    std::string taker_commission;
    double quote_amount_precision_market = 0.0;
    double max_quote_amount_market = std::numeric_limits<double>::max();
    std::string full_name;

    friend bool operator==(const SymbolData&, const SymbolData&) = default;
};

struct SymbolInfoResult {
    std::string timezone;
    std::uint64_t server_time = 0;
    std::vector<std::string> rate_limits;
    std::vector<std::string> exchange_filters;
    std::vector<SymbolData> symbols;

    friend bool operator==(const SymbolInfoResult&, const SymbolInfoResult&) = default;
};

}  // namespace ri_vevizidav::mexc::models

template <>
struct platform::json::Describe<ri_vevizidav::mexc::models::SymbolData> {
    using T = ri_vevizidav::mexc::models::SymbolData;
    using Amount = zq_core::utils::NumberText;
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
        json::field(&T::is_spot_trading_allowed, "is_spot_trading_allowed").alias("isSpotTradingAllowed"),
        json::field(&T::is_margin_trading_allowed, "is_margin_trading_allowed").alias("isMarginTradingAllowed"),
        json::field(&T::symbol_filters, "symbol_filters").alias("filters"), json::field(&T::permissions, "permissions"),
        json::field(&T::quote_amount_precision, "quote_amount_precision").alias("quoteAmountPrecision").with<Amount>(),
        json::field(&T::base_size_precision, "base_size_precision").alias("baseSizePrecision").with<Amount>(),
        json::field(&T::max_quote_amount, "max_quote_amount").alias("maxQuoteAmount").with<Amount>(),
        json::field(&T::maker_commission, "maker_commission").alias("makerCommission"),
        json::field(&T::taker_commission, "taker_commission").alias("takerCommission"),
        json::field(&T::quote_amount_precision_market, "quote_amount_precision_market")
            .alias("quoteAmountPrecisionMarket")
            .with<Amount>()
            .defaulted(),
        json::field(&T::max_quote_amount_market, "max_quote_amount_market")
            .alias("maxQuoteAmountMarket")
            .with<Amount>()
            .defaulted(),
        json::field(&T::full_name, "full_name").alias("fullName").defaulted());
};

template <>
struct platform::json::Describe<ri_vevizidav::mexc::models::SymbolInfoResult> {
    using T = ri_vevizidav::mexc::models::SymbolInfoResult;
    static constexpr auto description =
        json::record<T>("SymbolInfoResult", json::field(&T::timezone, "timezone"),
                        json::field(&T::server_time, "server_time").alias("serverTime"),
                        json::field(&T::rate_limits, "rate_limits").alias("rateLimits"),
                        json::field(&T::exchange_filters, "exchange_filters").alias("exchangeFilters"),
                        json::field(&T::symbols, "symbols"));
};
