#pragma once

// The error of a placement that may have reached the exchange without an answer saying what became of it: the
// REST client's MaybeSent errors, and an answer the market client could not read as the placement's outcome
// (ParsingError: the exchange answered, and may have placed the orders). It names the orders' client ids, by which
// the caller finds out (the open orders, the next order updates) instead of placing them again. Every other error
// passes unchanged.

#include <optional>
#include <span>

#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_id.h"

namespace ri_vevizidav::client {

// A MaybeSent error: `Order with client order id "kn-1": <the REST client's text>`, or `Order with client order id
// "kn-1": the order may have been sent: <the parsing error's text>`; for a batch `Orders with client order ids
// "kn-1", "kn-2": ...`, an order sent without one shown as none.
zq_core::domain::GeneralError name_unknown_orders(zq_core::domain::GeneralError error,
                                                  std::span<const std::optional<zq_core::domain::ClientOrderId>> ids);

}  // namespace ri_vevizidav::client
