#pragma once

// KuCoin's spot symbol record (GET "/api/v2/symbols"), shared by the spot and spot-margin markets. Each field is
// read under KuCoin's camel-case key or its own name; numbers come as text or as numbers. What the trading rules are
// made of is required (the symbol, its currencies, the size and price steps and the size and funds bounds); the
// other fields read as empty or zero when left out.

#include <optional>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "ri_vevizidav/kucoin/models/response.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::kucoin::models {

struct SymbolInfoResult {
    std::string symbol;  // BTC-USDT
    std::string name;
    std::string base_currency;
    std::string quote_currency;
    std::string market;
    double base_min_size = 0;
    double quote_min_size = 0;
    double base_max_size = 0;
    double quote_max_size = 0;
    double base_increment = 0;  // the size step KuCoin validates
    double quote_increment = 0;
    double price_increment = 0;
    std::string fee_currency;
    bool enable_trading = false;
    bool is_margin_enabled = false;
    std::string price_limit_rate;
    std::optional<std::string> min_funds;

    friend bool operator==(const SymbolInfoResult&, const SymbolInfoResult&) = default;
};

// The answer, as it is also kept in the shared cache.
using SymbolList = Response<std::vector<SymbolInfoResult>>;

}  // namespace ri_vevizidav::kucoin::models

template <>
struct platform::json::Describe<ri_vevizidav::kucoin::models::SymbolInfoResult> {
    using T = ri_vevizidav::kucoin::models::SymbolInfoResult;
    using Number = zq_core::utils::StringOrFloat;
    static constexpr auto description = json::record<T>(
        "SymbolInfoResult", json::field(&T::symbol, "symbol"), json::field(&T::name, "name").defaulted(),
        json::field(&T::base_currency, "base_currency", "baseCurrency").alias("base_currency"),
        json::field(&T::quote_currency, "quote_currency", "quoteCurrency").alias("quote_currency"),
        json::field(&T::market, "market").defaulted(),
        json::field(&T::base_min_size, "base_min_size", "baseMinSize").alias("base_min_size").with<Number>(),
        json::field(&T::quote_min_size, "quote_min_size", "quoteMinSize").alias("quote_min_size").with<Number>(),
        json::field(&T::base_max_size, "base_max_size", "baseMaxSize").alias("base_max_size").with<Number>(),
        json::field(&T::quote_max_size, "quote_max_size", "quoteMaxSize").alias("quote_max_size").with<Number>(),
        json::field(&T::base_increment, "base_increment", "baseIncrement").alias("base_increment").with<Number>(),
        json::field(&T::quote_increment, "quote_increment", "quoteIncrement")
            .alias("quote_increment")
            .with<Number>()
            .defaulted(),
        json::field(&T::price_increment, "price_increment", "priceIncrement").alias("price_increment").with<Number>(),
        json::field(&T::fee_currency, "fee_currency", "feeCurrency").alias("fee_currency").defaulted(),
        json::field(&T::enable_trading, "enable_trading", "enableTrading").alias("enable_trading").defaulted(),
        json::field(&T::is_margin_enabled, "is_margin_enabled", "isMarginEnabled")
            .alias("is_margin_enabled")
            .defaulted(),
        json::field(&T::price_limit_rate, "price_limit_rate", "priceLimitRate").alias("price_limit_rate").defaulted(),
        json::field(&T::min_funds, "min_funds", "minFunds").alias("min_funds"));
};
