/*
 * Holds one ticker per symbol inside a result with its category, and describes to the JSON layer
 * how each member is read. The Describe specialisations pair every member with its key in Bybit's
 * answer, and the numeric ones go through lenient readers that take a number or a text. The reader
 * list at the end then declares the readers for the records and for the Response envelope around
 * the result, so including code uses them without compiling them again.
 */
#pragma once

// Bybit's tickers answer ("/v5/market/tickers") as the funding-rate operation reads it. Every field is
// required, the ones the conversion does not use too.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/json/extern_reader.h"
#include "platform/json/json.h"
#include "ri_vevizidav/bybit/models/response.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::bybit::models {

struct RecentFundingRate {
    std::string symbol;
    double last_price = 0.0;
    double index_price = 0.0;
    double mark_price = 0.0;
    double prev_price_24h = 0.0;
    double price_24h_pcnt = 0.0;
    double high_price_24h = 0.0;
    double low_price_24h = 0.0;
    double prev_price_1h = 0.0;
    double open_interest = 0.0;
    double open_interest_value = 0.0;
    double turnover_24h = 0.0;
    double volume_24h = 0.0;
    double funding_rate = 0.0;
    std::uint64_t next_funding_time = 0;  // milliseconds since the epoch
    // These five stay as text with no number conversion, so an empty text is a valid value here
    // and code that needs a number must parse it itself.
    std::string predicted_delivery_price;
    std::string basis_rate;
    std::string delivery_fee_rate;
    std::string delivery_time;
    std::string basis;
    // Sizes and prices alternate in these four members, and all are doubles: a positional
    // initialiser in another order would compile and silently swap them.
    double ask1_size = 0.0;
    double bid1_price = 0.0;
    double ask1_price = 0.0;
    double bid1_size = 0.0;

    // Compares every member, the doubles exactly and without tolerance; a record holding a NaN is
    // not even equal to itself.
    friend bool operator==(const RecentFundingRate&, const RecentFundingRate&) = default;
};

struct GetFundingRateResult {
    std::string category;
    std::vector<RecentFundingRate> list;

    friend bool operator==(const GetFundingRateResult&, const GetFundingRateResult&) = default;
};

}  // namespace ri_vevizidav::bybit::models

// Expects an alias T for the record in the scope where it is used, as each Describe below has. It
// is undefined after the last use so that the short name does not leak into including files.
#define KN_BYBIT_NUMBER(member, name, key) json::field(&T::member, name, key).with<zq_core::utils::StringOrFloat>()

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::RecentFundingRate> {
    using T = ri_vevizidav::bybit::models::RecentFundingRate;
    // Each field gives the member, its name on the C++ side and then its JSON key; where both are
    // the same, as for symbol and basis, one text serves for both.
    static constexpr auto description = json::record<T>(
        "RecentFundingRate", json::field(&T::symbol, "symbol"), KN_BYBIT_NUMBER(last_price, "last_price", "lastPrice"),
        KN_BYBIT_NUMBER(index_price, "index_price", "indexPrice"),
        KN_BYBIT_NUMBER(mark_price, "mark_price", "markPrice"),
        KN_BYBIT_NUMBER(prev_price_24h, "prev_price_24h", "prevPrice24h"),
        KN_BYBIT_NUMBER(price_24h_pcnt, "price_24h_pcnt", "price24hPcnt"),
        KN_BYBIT_NUMBER(high_price_24h, "high_price_24h", "highPrice24h"),
        KN_BYBIT_NUMBER(low_price_24h, "low_price_24h", "lowPrice24h"),
        KN_BYBIT_NUMBER(prev_price_1h, "prev_price_1h", "prevPrice1h"),
        KN_BYBIT_NUMBER(open_interest, "open_interest", "openInterest"),
        KN_BYBIT_NUMBER(open_interest_value, "open_interest_value", "openInterestValue"),
        KN_BYBIT_NUMBER(turnover_24h, "turnover_24h", "turnover24h"),
        KN_BYBIT_NUMBER(volume_24h, "volume_24h", "volume24h"),
        KN_BYBIT_NUMBER(funding_rate, "funding_rate", "fundingRate"),
        json::field(&T::next_funding_time, "next_funding_time", "nextFundingTime").with<zq_core::utils::StringOrU64>(),
        json::field(&T::predicted_delivery_price, "predicted_delivery_price", "predictedDeliveryPrice"),
        json::field(&T::basis_rate, "basis_rate", "basisRate"),
        json::field(&T::delivery_fee_rate, "delivery_fee_rate", "deliveryFeeRate"),
        json::field(&T::delivery_time, "delivery_time", "deliveryTime"), json::field(&T::basis, "basis"),
        KN_BYBIT_NUMBER(ask1_size, "ask1_size", "ask1Size"), KN_BYBIT_NUMBER(bid1_price, "bid1_price", "bid1Price"),
        KN_BYBIT_NUMBER(ask1_price, "ask1_price", "ask1Price"), KN_BYBIT_NUMBER(bid1_size, "bid1_size", "bid1Size"));
};

template <>
struct platform::json::Describe<ri_vevizidav::bybit::models::GetFundingRateResult> {
    using T = ri_vevizidav::bybit::models::GetFundingRateResult;
    static constexpr auto description =
        json::record<T>("GetFundingRateResult", json::field(&T::category, "category"), json::field(&T::list, "list"));
};

#undef KN_BYBIT_NUMBER

// The readers of these records and of their answers' envelopes, compiled once in readers.cpp
// (platform/json/extern_reader.h).
#define KN_BYBIT_FUNDING_RATE_READERS(declare)                  \
    declare(ri_vevizidav::bybit::models::RecentFundingRate);    \
    declare(ri_vevizidav::bybit::models::GetFundingRateResult); \
    declare(ri_vevizidav::bybit::models::Response<ri_vevizidav::bybit::models::GetFundingRateResult>)
// The list takes a macro and applies it to each type, so declaring and compiling the readers can
// share one list. The last entry has no semicolon because this line supplies it.
KN_BYBIT_FUNDING_RATE_READERS(KN_JSON_EXTERN_READER);
