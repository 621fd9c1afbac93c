#pragma once

// What sets the spot market ("/api/v3/") and the margin market ("/sapi/v1/margin/") apart; one client serves
// both (client.h). Everything else is shared: host, default client id, cache entry and exchange information
// (Binance's spot market), the wallet balance ("/sapi/v1/capital/config/getall") and the depth snapshot.
//
// Kept as Binance's own clients behave: margin orders carry "sideEffectType" "MARGIN_BUY" unless the caller's
// extra says otherwise; the spot wallet is the balance of both markets; status 418 is Binance's IP ban on spot
// only (the REST layer's rule for the `Exchange` value), on margin its body goes to the error hook.

#include <array>
#include <span>
#include <string_view>

#include "ri_vevizidav/binance/rest/market.h"
#include "ri_vevizidav/binance/spot/models/order.h"
#include "zq_core/domain/exchange.h"

namespace ri_vevizidav::binance::spot::rest {

struct MarketTable {
    MarketRow row;                      // rest/market.h
    std::string_view order_path;        // POST and DELETE one order
    std::string_view open_orders_path;  // GET the open orders, DELETE all of a symbol
    // The extra parameters a placement passes on, under their own names.
    std::span<const std::string_view> order_extras;
    // A placement's fixed "sideEffectType" (empty: none).
    std::string_view side_effect_type;
    // Whether the open-orders query passes on "orderId", "startTime", "endTime", "orderLinkId" and a checked
    // "limit" from the caller's extras.
    bool open_order_extras;
};

inline constexpr std::array<std::string_view, 7> spot_order_extras = {
    "quoteOrderQty", "strategyId", "strategyType", "stopPrice", "trailingDelta", "icebergQty", "newOrderRespType"};
inline constexpr std::array<std::string_view, 7> margin_order_extras = {
    "quoteOrderQty", "selfTradePreventionMode", "sideEffectType", "stopPrice", "autoRepayAtCancel",
    "icebergQty",    "newOrderRespType"};

struct SpotMarket {
    static constexpr MarketTable table{
        binance::spot_market, "/api/v3/order", "/api/v3/openOrders", spot_order_extras, "", true};
    using CreateOrderResult = models::CreateOrderResult;
    using CancelOrderResult = models::CancelOrderResult;
    using GetOrderResult = models::GetOrderResult;
};

struct MarginMarket {
    static constexpr MarketTable table{binance::margin_market,
                                       "/sapi/v1/margin/order",
                                       "/sapi/v1/margin/openOrders",
                                       margin_order_extras,
                                       "MARGIN_BUY",
                                       false};
    using CreateOrderResult = models::margin::CreateOrderResult;
    using CancelOrderResult = models::margin::CancelOrderResult;
    using GetOrderResult = models::margin::GetOrderResult;
};

}  // namespace ri_vevizidav::binance::spot::rest
