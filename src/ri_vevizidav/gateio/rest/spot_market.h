#pragma once

// The Gate.io spot markets as rows of data: plain spot and spot on the cross-margin account. Both trade and read the
// cross-margin account ("account" "cross_margin") on the main API host, sign as the spot API type (client id
// "gateio-spot") and read the same currency-pair list; they differ in their Exchange value, their log target, the
// cache entry of their unified rules (each market its own), whether every order borrows, and whether they offer
// batches. The spot client (spot_client.h) and its operations (spot_operations.h) read the row they are given.

#include <string_view>

#include "ri_vevizidav/gateio/rest/market.h"
#include "zq_core/client/rest/market_connection.h"
#include "zq_core/client/rest/market_opening.h"
#include "zq_core/domain/exchanges/gateio.h"

namespace ri_vevizidav::gateio {

struct SpotMarket {
    static constexpr ApiType api_type = ApiType::Spot;  // both spot markets read the spot API
    zq_core::domain::Exchange exchange;
    // The cache key of the pair list ends in it: "<host>_spot_<suffix>".
    std::string_view cache_suffix;
    std::string_view log_target;  // the client's log target
    // Every order carries "auto_borrow" true; false: only when the extras name "auto_borrow".
    bool auto_borrow;
    // Several orders placed or cancelled in one request; false: "<Exchange> has yet to implement
    // place_batch_order" / "cancel_batch_order".
    bool batch_orders;
};

// The account every spot order, amendment, cancellation and query names.
inline constexpr std::string_view spot_account = "cross_margin";

inline constexpr SpotMarket spot_market{
    .exchange = zq_core::domain::exchanges::GateIoSpot,
    .cache_suffix = "symbol_info",
    .log_target = "ri_vevizidav::gateio::spot::rest::client",
    .auto_borrow = false,
    .batch_orders = true,
};

inline constexpr SpotMarket spot_margin_market{
    .exchange = zq_core::domain::exchanges::GateIoSpotMargin,
    .cache_suffix = "margin_symbol_info",
    .log_target = "ri_vevizidav::gateio::spotmargin::rest::client",
    .auto_borrow = true,
    .batch_orders = false,
};

}  // namespace ri_vevizidav::gateio
