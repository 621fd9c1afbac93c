#pragma once

// Reading the parts of a market-data topic. A candle topic joins with "-" the word "candles", the interval,
// the pair written base/quote and the exchange: "candles-1m-BTC/USDT-bybit_linear".

#include <expected>
#include <string_view>

#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/interval.h"

namespace kestrelon::datasource {

// The pair of the topic's third part, split at "/" with both texts kept as written. A topic without a third
// part, or whose third part holds no "/", fails with "Invalid topic passed in for candle topic: <topic>".
std::expected<zq_core::domain::CurrencyPair, zq_core::domain::GeneralError> currency_pair_from_topic(
    std::string_view topic);

// The interval of the topic's second part ("1m", "4h"); fails with "Invalid interval from topic." when there
// is no such part or it is no interval text.
std::expected<zq_core::domain::Interval, zq_core::domain::GeneralError> interval_from_topic(std::string_view topic);

}  // namespace kestrelon::datasource
