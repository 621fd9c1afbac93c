#pragma once

// The body of one spot order (spot and spot margin alike; "category" is added when it is sent), built and
// checked before anything is sent, and the header list that carries the caller's "Referer".
//
// The quantity follows Bybit spot's units: an order that goes out as a market buy names an amount of the quote
// currency (quantity x price, cut to the quote precision, within the instrument's order-amount limits), unless the
// extra "marketUnit" is "baseCoin" (any other value of it is refused); every other order a quantity of the base
// currency (within the order-quantity limits, a market order within "maxMarketOrderQty" where the list gives it, an
// order with a limit price worth quantity x price within the order-amount limits; cut to a whole multiple of the
// base precision). Stop orders go out as "Market"/"Limit" with "triggerPrice" and "orderFilter" "StopOrder" (Bybit's
// spot conditional order); a stop market buy estimates its amount at the trigger price. Limit-maker and block-trade
// orders, reduce-only orders (spot has none) and client order ids of more than 36 characters are refused before sending
// ("Invalid order type: <name>"). Members go out in the JSON types Bybit documents ("isLeverage" a number), and only
// those of Bybit's documented spot body: no "positionIdx" nor "reduceOnly" (spot has no positions).

#include <string>
#include <unordered_map>

#include "ri_vevizidav/bybit/models/instrument.h"
#include "ri_vevizidav/bybit/rest/market.h"
#include "zq_core/domain/order_request.h"

namespace ri_vevizidav::bybit::spot::rest {

using SpotInstruments = std::unordered_map<std::string, models::GetSpotSymbolData>;

struct SpotOrder {
    platform::json::Value::Object body;
    bybit::rest::HeaderParams headers;
};

// Extra parameters, those of the market's table (bybit/rest/order_extras.h): "auto_repay"/"auto_borrow"
// ("true"/"false") set "isLeverage" to 1 or 0 on spot (the margin market, which always sends 1, has no such extras),
// "Referer" goes into the headers, the others are read as bybit/rest/order_body.h says and replace a member of the
// same name.
bybit::rest::Result<SpotOrder> spot_order(const bybit::rest::Market& market, const SpotInstruments& instruments,
                                          const zq_core::domain::OrderRequest& request);

}  // namespace ri_vevizidav::bybit::spot::rest
