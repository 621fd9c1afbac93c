#pragma once

// The body of one spot order (spot and spot margin alike; "category" is added when it is sent), built and
// checked before anything is sent, and the header list that carries the caller's "Referer".
//
// The quantity follows Bybit spot's units: an order that goes out as a market buy names an amount of the quote
// currency (quantity x price, cut to the quote precision, within the instrument's order-amount limits); every
// other order a quantity of the base currency (within the order-quantity limits, cut to the decimals of the
// minimum). Stop orders go out as "Market"/"Limit" with "triggerPrice" and "orderFilter" "StopOrder" (Bybit's
// spot conditional order); a stop market buy estimates its amount at the trigger price. Limit-maker and
// block-trade orders are refused ("Invalid order type: <name>").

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

// Extra parameters: "auto_repay"/"auto_borrow" ("true"/"false") set "isLeverage" to 1 or 0 (the margin market
// always sends 1 and takes them as text), "Referer" goes into the headers, "triggerDirection",
// "closeOnTrigger", "mmp", "takeProfit" and "stopLoss" are read as order_body.h says, any other key is sent as
// text and replaces a member of the same name.
bybit::rest::Result<SpotOrder> spot_order(const bybit::rest::Market& market, const SpotInstruments& instruments,
                                          const zq_core::domain::OrderRequest& request);

}  // namespace ri_vevizidav::bybit::spot::rest
