#pragma once

// The bodies of Gate.io spot orders, built and checked before anything is sent:
//
// - the order types Gate.io spot takes are "limit" and "market": the stop and block-trade types are refused
//   ("<Exchange> does not support order type <type>"), as is a quantity or price that is not finite;
// - the pair must name a loaded pair, as written ("This currency pair is invalid: <pair>"); the quantity must reach
//   the minimum base amount, which is 10^-amount_precision when either minimum is absent or 1 ("The quantity is
//   invalid: <quantity>, quantity must be greater: <minimum>"); it is cut toward zero to the pair's
//   "amount_precision" decimals, and that quantity times the price must reach the minimum quote amount (1 when
//   absent; "The quote amount is invalid: <value>, quote amount must be greater: <minimum>");
// - the body: "currency_pair", "amount" (a market buy's in the quote currency: quantity × price), "account"
//   "cross_margin", "price" for a priced order, "side", "type", "time_in_force" ("ioc" for a market order, "poc"
//   for LimitMaker or post-only, else the time in force's lower-case text), "text" the client order id unchanged,
//   and the extras of spot_order_extras (order_body.h: "iceberg" and "stp_act" as their texts, "auto_repay" and
//   "auto_borrow" true when asked with "true"); on a market whose row says so, "auto_borrow" true on every order.
//   Numbers go as decimal texts.

#include <string>
#include <unordered_map>

#include "platform/json/free_value.h"
#include "ri_vevizidav/gateio/models/spot_pair.h"
#include "ri_vevizidav/gateio/rest/spot_market.h"
#include "zq_core/domain/order_request.h"

namespace ri_vevizidav::gateio {

using SpotPairTable = std::unordered_map<std::string, models::spot::SymbolInfoResult>;

Result<platform::json::Value> spot_order_body(const SpotMarket& market, const SpotPairTable& pairs,
                                              const zq_core::domain::OrderRequest& request);

// The amendment's body: the new price as decimal text (refused when not finite).
Result<platform::json::Value> spot_amend_body(const zq_core::domain::ReplaceOrderRequest& request);

}  // namespace ri_vevizidav::gateio
