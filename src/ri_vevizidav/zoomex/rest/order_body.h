#pragma once

// What a Zoomex placement sends, checked on both markets against the symbol's entry of "/public/v1/symbols" before
// anything is sent: a pair the list lacks and a quantity outside the lot size's bounds are refused, the quantity is
// cut to the lot size's step. Linear: a JSON body (its keys in ascending order); the query carries only the
// credentials. Inverse: everything in the query, the price cut to the tick size too. On both markets an order's
// take-profit and stop-loss go out as "take_profit" and "stop_loss", whether the caller's extras name them so, as
// the strategies do ("takeProfit", "stopLoss") or as the README does ("takeProfitPrice", "stopLossPrice"). Any
// other extra than the market's table names is refused before sending (zq_core/domain/placement_extras.h): a
// "close_on_trigger", which both bodies send false, among them.

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/json/free_value.h"
#include "ri_vevizidav/zoomex/models/inverse_symbol.h"
#include "ri_vevizidav/zoomex/models/linear_symbol.h"
#include "ri_vevizidav/zoomex/rest/market.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/placement_extras.h"

namespace ri_vevizidav::zoomex::rest {

using LinearSymbolTable = std::unordered_map<std::string, models::linear::SymbolInfoResult>;

// The extras a placement sends, under Zoomex's names: the take-profit and stop-loss (however named) and their
// triggers on both markets, the inverse one's reduce-only flag and position index too (over the request's).
inline constexpr zq_core::domain::PlacementExtra order_extras[] = {
    {"takeProfit", "take_profit"},      {"takeProfitPrice", "take_profit"}, {"take_profit", "take_profit"},
    {"stopLoss", "stop_loss"},          {"stopLossPrice", "stop_loss"},     {"stop_loss", "stop_loss"},
    {"tp_trigger_by", "tp_trigger_by"}, {"sl_trigger_by", "sl_trigger_by"}, {"reduce_only", "reduce_only"},
    {"position_idx", "position_idx"},
};
inline constexpr zq_core::domain::PlacementExtras linear_order_extras =
    zq_core::domain::PlacementExtras(order_extras).first<8>();
inline constexpr zq_core::domain::PlacementExtras inverse_order_extras = order_extras;

// The linear body: "symbol"; "qty" within [min_trading_quantity, max_trading_quantity] and truncated to the
// decimals of quantity_step; "reduce_only"; "position_idx" ("0", or in hedge mode "1"/"2" by side and reduce-only);
// "time_in_force" ("PostOnly" for a post-only limit order, "ImmediateOrCancel" for a market order, then by the time
// in force: GTC "GoodTillCancel", FOK "FillOrKill", IOC "ImmediateOrCancel", PostOnly "PostOnly", UNKNOWN none);
// "price" for limit orders; "side"; "order_type"; "order_link_id" of the client order id; the extras of
// linear_order_extras; "close_on_trigger" false. Refused before sending:
// "This currency pair is invalid: <pair>" and "The quantity is invalid: <q>, quantity must be within: <min>, and:
// <max>".
Result<platform::json::Value::Object> linear_order_body(const zq_core::domain::OrderRequest& request,
                                                        const LinearSymbolTable& symbols);

// The inverse query: "symbol"; "qty" within the lot size's bounds (a maximum the list leaves out bounds nothing) and
// cut to its step; "price" cut to the tick size; "side", "order_type", "time_in_force" ("GTC", "IOC", ...),
// "reduce_only" "true" for a reduce-only order, "order_link_id" of the client order id, the extras of
// inverse_order_extras (each winning over the request's), and "close_on_trigger" "false". Refused before sending as the
// linear body is, and for a tick size that does not read.
Result<QueryParams> inverse_order_params(const zq_core::domain::OrderRequest& request,
                                         const std::vector<models::inverse::SymbolInfoResult>& symbols);

}  // namespace ri_vevizidav::zoomex::rest
