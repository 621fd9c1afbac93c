#pragma once

// The members of one KuCoin spot or spot-margin order, checked before anything is sent: the order type KuCoin can
// take without a trigger (a stop or block-trade order is refused, never sent as a plain one; a limit-maker order
// goes out as a post-only limit order), the pair's trading rules (the size within the symbol's bounds, cut to the
// decimals of its "baseIncrement"), a "clientOid" (the order's, or a fresh UUID), and the extras of the market's table
// the route takes (order_extras.h). Extras are read in the table's order, so the first bad one is always the same.

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/json/free_value.h"
#include "ri_vevizidav/kucoin/models/symbol.h"
#include "ri_vevizidav/kucoin/rest/market.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/order_request.h"
#include "zq_core/domain/order_vocabulary.h"

namespace ri_vevizidav::kucoin {

using SymbolTable = std::unordered_map<std::string, models::SymbolInfoResult>;

struct OrderEntry {
    platform::json::Value::Object members;  // every value a JSON string
    std::string client_oid;                 // the "clientOid" sent
};

// The order's members, without "symbol".
Result<OrderEntry> order_entry(const SymbolTable& symbols, const zq_core::domain::OrderRequest& request,
                               const Market& market, const OrderRoute& route);

// "Unable to parse <key> value: " + the value in debug form (quoted) + ", error: ParseBoolError".
GeneralError unreadable_flag(std::string_view key, std::string_view value);

// "<Exchange> does not support order type <type>": an order KuCoin would take as another kind.
GeneralError unsupported_order_type(zq_core::domain::Exchange exchange, zq_core::domain::OrderTypeKind kind);

}  // namespace ri_vevizidav::kucoin
