#pragma once

// The operations the Bitmart markets perform alike beside Binance's (binance/rest/operations.h: the single
// cancel): the depth snapshot of a market's depth path, read as the three-field depth record
// (binance::get_depth_snapshot).

#include <optional>
#include <string_view>

#include "ri_vevizidav/bitmart/rest/connection.h"
#include "zq_core/domain/currency_pair.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/market_data.h"
#include "zq_core/domain/order_request.h"

namespace ri_vevizidav::bitmart {

// The depth snapshot of the pair ("GET <path>", public, "get_order_book_snapshot", "Order book for '<pair>'"):
// "symbol" in the market's form (BTC_USDT on spot, BTCUSDT on the futures) and "limit" (the extra "limit", sent
// unchecked, or the deepest depth the market lists, 50). The pair is required ("Symbol is required!"). An answer that
// does not read shows the reader's failure as `cut` says.
Task<zq_core::domain::UnifiedOrderBookSnapshot> get_order_book_snapshot(
    const Connection& connection, const MarketRow& market, std::string_view path,
    std::optional<zq_core::domain::CurrencyPair> symbol, std::optional<zq_core::domain::ExtraParams> extra_params,
    zq_core::client::rest::ReasonCut cut);

}  // namespace ri_vevizidav::bitmart
