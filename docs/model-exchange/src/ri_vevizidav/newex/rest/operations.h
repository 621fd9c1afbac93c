#pragma once

// The bodies of Newex's order operations, made and checked before anything is sent; the exchange's own: its keys
// and its rules (the model's API: rewrite). A placement needs the pair among the loaded instruments ("This currency
// pair is invalid: <pair>"); its quantity is cut toward zero to the decimals of the quantity step and refused below the
// minimum ("The quantity is invalid: <quantity>, minimum: <minimum>"), a limit price cut to the tick's decimals; only
// limit and market orders are taken; the client order id is the request's or a generated one. A cancellation names
// the pair (required: "Symbol is required!") and either id.

#include <string>
#include <unordered_map>

#include "ri_vevizidav/newex/models/instrument.h"
#include "ri_vevizidav/newex/models/order.h"
#include "ri_vevizidav/newex/rest/market.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/placement_extras.h"

namespace ri_vevizidav::newex {

using InstrumentTable = std::unordered_map<std::string, models::Instrument>;

// The extras a placement sends, a row each: the caller's key and the body's member it fills
// (zq_core/domain/placement_extras.h). The unified client refuses every other before anything is sent, a
// take-profit or stop-loss among them where the exchange's order has no field for it. Newex's order takes none
// (the model's API: rewrite); placement_body puts the rows' members with zq_core::domain::put_extras.
inline constexpr zq_core::domain::PlacementExtras order_extras{};

Result<models::PlaceOrderBody> placement_body(const zq_core::domain::OrderRequest& request,
                                              const InstrumentTable& instruments);

Result<models::CancelOrderBody> cancellation_body(const zq_core::domain::CancelOrderRequest& request);

}  // namespace ri_vevizidav::newex
