/*
 * Models one instrument as OKX lists it, and defines the macros with which this header, account.h
 * and funding_rate.h tie members to JSON keys. The conversions multiply its sizes by the contract
 * value, and for options by the multiplier too, to get order quantities. Strike price and expiry
 * time stay text here and are parsed by the option conversion.
 */
#pragma once

// OKX's instrument record ("/api/v5/public/instruments"), shared by every OKX market. Every field is required;
// the numbers are read from text or numbers and written as text, so the list kept in the cache reads back.

#include <string>
#include <vector>

#include "platform/json/json.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::okx::models {

struct SymbolInfoResult {
    std::string instrument_type;
    std::string instrument_id;
    std::string underlying;
    std::string instrument_family;
    std::string category;
    std::string base_currency;
    std::string quote_currency;
    std::string settle_currency;
    // What one contract is worth, in contract_value_currency. With 0.01 BTC here and a lot_size of
    // 0.01, quantity_step gives 0.01 × 0.01 = 0.0001 BTC.
    double contract_value = 0.0;
    double contract_multiplier = 0.0;
    std::string contract_value_currency;
    std::string option_type;
    std::string strike_price;
    std::string listing_time;
    std::string expiry_time;
    std::string leverage;
    double tick_size = 0.0;
    double lot_size = 0.0;
    double min_size = 0.0;
    std::string contract_type;
    std::string alias;
    std::string state;
    double max_limit_size = 0.0;
    // Bounds max_qty for spot and swaps; options take max_limit_size instead.
    double max_market_size = 0.0;
    std::string max_twap_size;
    std::string max_iceberg_size;
    std::string max_trigger_size;
    std::string max_stop_size;

    friend bool operator==(const SymbolInfoResult&, const SymbolInfoResult&) = default;
};

}  // namespace ri_vevizidav::okx::models

// KN_OKX_TEXT(tick_size, "tickSz") expands to json::field(&T::tick_size,
// "tick_size").alias("tickSz"). T and json are looked up where the macro is used, so it works
// inside a Describe specialisation that has declared T first.
#define KN_OKX_TEXT(member, key) json::field(&T::member, #member).alias(key)
// For the double members: NumberText does the reading and writing in place of the field's default.
#define KN_OKX_NUMBER(member, key) KN_OKX_TEXT(member, key).with<zq_core::utils::NumberText>()

template <>
struct platform::json::Describe<ri_vevizidav::okx::models::SymbolInfoResult> {
    using T = ri_vevizidav::okx::models::SymbolInfoResult;
    static constexpr auto description = json::record<T>(
        "SymbolInfoResult", KN_OKX_TEXT(instrument_type, "instType"), KN_OKX_TEXT(instrument_id, "instId"),
        KN_OKX_TEXT(underlying, "uly"), KN_OKX_TEXT(instrument_family, "instFamily"),
        json::field(&T::category, "category"), KN_OKX_TEXT(base_currency, "baseCcy"),
        KN_OKX_TEXT(quote_currency, "quoteCcy"), KN_OKX_TEXT(settle_currency, "settleCcy"),
        KN_OKX_NUMBER(contract_value, "ctVal"), KN_OKX_NUMBER(contract_multiplier, "ctMult"),
        KN_OKX_TEXT(contract_value_currency, "ctValCcy"), KN_OKX_TEXT(option_type, "optType"),
        KN_OKX_TEXT(strike_price, "stk"), KN_OKX_TEXT(listing_time, "listTime"), KN_OKX_TEXT(expiry_time, "expTime"),
        KN_OKX_TEXT(leverage, "lever"), KN_OKX_NUMBER(tick_size, "tickSz"), KN_OKX_NUMBER(lot_size, "lotSz"),
        KN_OKX_NUMBER(min_size, "minSz"), KN_OKX_TEXT(contract_type, "ctType"), json::field(&T::alias, "alias"),
        json::field(&T::state, "state"), KN_OKX_NUMBER(max_limit_size, "maxLmtSz"),
        KN_OKX_NUMBER(max_market_size, "maxMktSz"), KN_OKX_TEXT(max_twap_size, "maxTwapSz"),
        KN_OKX_TEXT(max_iceberg_size, "maxIcebergSz"), KN_OKX_TEXT(max_trigger_size, "maxTriggerSz"),
        KN_OKX_TEXT(max_stop_size, "maxStopSz"));
};
