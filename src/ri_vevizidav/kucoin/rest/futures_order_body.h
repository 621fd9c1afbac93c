#pragma once

// The body of one KuCoin futures order, checked before anything is sent:
//
// - the order types and times in force KuCoin's futures take: market, limit, limit maker (a post-only limit order),
//   and the stops as KuCoin's own stop orders ("stop" by the trigger direction, "stopPrice", "stopPriceType" MP for
//   a stop-market, IP for a stop-limit); block trades and fill-or-kill are refused, never sent as something else;
// - the pair's contract (contract_of), whose symbol the order carries; the quantity in whole lots, cut toward zero
//   in decimal (coins / multiplier on a coin-quantity market, at least one multiplier), within the contract's lot
//   bounds;
// - a leverage among the extras, which KuCoin requires; the other extras of futures_order_extras (order_extras.h:
//   "remark", "stop", "stopPriceType", "stopPrice", "closeOrder", "forceHold", "marginMode", "stp") copied after
//   their checks, in the table's order, so the first bad one is always the same;
// - a "clientOid": the order's, or a fresh UUID;
// - each member in the JSON type of KuCoin's documented order body: "size" and "leverage" integers (a leverage that is
//   no whole number above 0 is refused), "price" and "stopPrice" plain decimal texts (never an exponent),
//   "reduceOnly", "postOnly", "closeOrder" and "forceHold" booleans.
//
// The checks of the order's terms are marked as refusals before sending (zq_core/domain/refused_before_sending.h);
// an extra that does not read is refused unmarked.

#include <string>

#include "platform/json/free_value.h"
#include "ri_vevizidav/kucoin/rest/futures_instruments.h"
#include "ri_vevizidav/kucoin/rest/market.h"
#include "zq_core/domain/order_request.h"

namespace ri_vevizidav::kucoin {

struct FuturesOrderEntry {
    platform::json::Value::Object members;
    std::string client_oid;  // the "clientOid" sent
};

Result<FuturesOrderEntry> futures_order_entry(const ContractTable& contracts,
                                              const zq_core::domain::OrderRequest& request,
                                              const FuturesMarket& market);

}  // namespace ri_vevizidav::kucoin
