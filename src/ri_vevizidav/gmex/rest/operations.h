#pragma once

// The request bodies of Gmex's order operations, made and checked before anything is sent.
//
// A placement needs the pair among the loaded markets ("This currency pair is invalid: <pair's debug form>"). Its
// amount is cut toward zero to the decimals of the market's minimum quantity: for a market buy it is quantity × price
// (in the quote currency; the minimum does not apply), for every other order the quantity, refused below the minimum
// or when it cannot be cut ("The quantity is invalid: <quantity>, limit quantity must be larger than: <minimum>",
// both in debug form). Type 2 is market, 1 limit, 4 post-only limit; other types are refused ("not implemented:
// unimplemented order type in gmex spot"). A placement sends no extra: the unified client refuses each (order_extras),
// a take-profit or stop-loss among them, which Gmex cannot take. Both price keys carry the request's price; the
// client order id is the request's or a generated one.

#include <string>
#include <unordered_map>
#include <variant>

#include "ri_vevizidav/gmex/models/market_list.h"
#include "ri_vevizidav/gmex/models/order.h"
#include "ri_vevizidav/gmex/rest/market.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/placement_extras.h"

namespace ri_vevizidav::gmex {

using MarketTable = std::unordered_map<std::string, models::SymbolInfoResult>;

// The extras a placement sends (zq_core/domain/placement_extras.h): none.
inline constexpr zq_core::domain::PlacementExtras order_extras{};

Result<models::CreateOrderReq> placement_body(const zq_core::domain::OrderRequest& request, const MarketTable& markets);

// By Gmex's order id: "entrust_id", "entrust_type" 1 (buy) unless the extra "side" is given and is not "buy" in
// any letter case (then 2), and "symbol" (the pair is required: "Symbol is required!"). By the client order id:
// "client_order_id" alone.
using CancelBody = std::variant<models::CancelOrderReq, models::CancelOrderReqClientOrderId>;
Result<CancelBody> cancellation_body(const zq_core::domain::CancelOrderRequest& request);

}  // namespace ri_vevizidav::gmex
