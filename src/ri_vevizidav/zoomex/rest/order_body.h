#pragma once

// What a Zoomex placement sends, checked on both markets against the symbol's entry of "/public/v1/symbols" before
// anything is sent: a pair the list lacks and a quantity outside the lot size's bounds are refused, the quantity is
// cut to the lot size's step. Linear: a JSON body (its keys in ascending order); the query carries only the
// credentials. Inverse: everything in the query, the price cut to the tick size too. On both markets an order's
// take-profit and stop-loss go out as "take_profit" and "stop_loss", whether the caller's extras name them so or as
// the strategies do ("takeProfit", "stopLoss").

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/json/free_value.h"
#include "ri_vevizidav/zoomex/models/inverse_symbol.h"
#include "ri_vevizidav/zoomex/models/linear_symbol.h"
#include "ri_vevizidav/zoomex/rest/market.h"
#include "zq_core/domain/order_request.h"

namespace ri_vevizidav::zoomex::rest {

using LinearSymbolTable = std::unordered_map<std::string, models::linear::SymbolInfoResult>;

// The linear body: "symbol"; "qty" within [min_trading_quantity, max_trading_quantity] and truncated to the
// decimals of quantity_step; "reduce_only"; "position_idx" ("0", or in hedge mode "1"/"2" by side and reduce-only);
// "time_in_force" ("PostOnly" for a post-only limit order, "ImmediateOrCancel" for a market order, then by the time
// in force: GTC "GoodTillCancel", FOK "FillOrKill", IOC "ImmediateOrCancel", PostOnly "PostOnly", UNKNOWN none);
// "price" for limit orders; "side"; "order_type"; "order_link_id" of the client order id; the extras
// "take_profit", "stop_loss", "tp_trigger_by", "sl_trigger_by"; "close_on_trigger" false. Refused before sending:
// "This currency pair is invalid: <pair>" and "The quantity is invalid: <q>, quantity must be within: <min>, and:
// <max>".
Result<platform::json::Value::Object> linear_order_body(const zq_core::domain::OrderRequest& request,
                                                        const LinearSymbolTable& symbols);

// The inverse query: "symbol"; "qty" within the lot size's bounds (a maximum the list leaves out bounds nothing) and
// cut to its step; "price" cut to the tick size; "side", "order_type", "time_in_force" ("GTC", "IOC", ...),
// "reduce_only" "true" for a reduce-only order, "order_link_id" of the client order id, the extras "reduce_only",
// "close_on_trigger", "take_profit", "stop_loss", "tp_trigger_by", "sl_trigger_by", "position_idx" (each winning
// over the request's), and "close_on_trigger" "false" whatever the extras say. Refused before sending as the linear
// body is, and for a tick size that does not read.
Result<QueryParams> inverse_order_params(const zq_core::domain::OrderRequest& request,
                                         const std::vector<models::inverse::SymbolInfoResult>& symbols);

}  // namespace ri_vevizidav::zoomex::rest
