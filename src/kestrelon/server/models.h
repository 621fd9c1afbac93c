#pragma once

// The follower API's own JSON types: the exchange markets a follower may trade on and its symbol. They are not
// the core `Exchange` and `CurrencyPair`: each market has exactly one written form, and the pair is two texts
// kept as received.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "kestrelon/server/lenient_json.h"
#include "zq_core/domain/exchange.h"

namespace kestrelon::server {

enum class Exchange : std::uint8_t {
    BinanceSpot,
    BinanceSpotMargin,
    BinanceLinear,
    BinanceInverse,
    BinanceOption,
    BybitSpot,
    BybitSpotMargin,
    BybitLinear,
    BybitOption,
    BybitCopyTrade,
    BybitInverse,
    ZoomexLinear,
    ZoomexInverse,
    OkxSpot,
    OkxSpotMargin,
    OkxLinear,
    OkxInverse,
    OkxOption,
    KucoinSpot,
    KucoinSpotMargin,
    KucoinLinear,
    KucoinInverse,
    GateIoSpot,
    GateIoSpotMargin,
    GateIoLinear,
    GateIoInverse,
    GateIoOption,
    ParadigmFutureSpreadDashboard,
};

inline constexpr std::size_t kExchangeCount = 28;

// The written forms, in declaration order ("binance_spot" ... "paradigm_future_spread_dashboard").
const std::array<std::string_view, kExchangeCount>& exchange_texts();
std::string_view exchange_text(Exchange exchange);
zq_core::domain::Exchange to_core(Exchange exchange);
// Exact text only: no case folding, trimming or aliases.
lenient::Read<Exchange> read_exchange(platform::json::ValueRef value);

struct CurrencyPair {
    std::string base;
    std::string quote;
};

lenient::Read<CurrencyPair> read_currency_pair(platform::json::ValueRef value);

}  // namespace kestrelon::server
