#pragma once

// An order's take-profit and stop-loss, as strategies give them in the extras ("takeProfit", "stopLoss"), go out in
// the exchange's own fields or the order is not placed: for an exchange whose order endpoint takes neither, the
// placement refuses the order before anything is sent.

#include <expected>

#include "zq_core/domain/exchange.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_request.h"

namespace zq_core::domain {

// Refuses an order whose extras carry either, naming the field: "BinanceLinear does not support takeProfit: the
// order is not placed without it".
std::expected<void, GeneralError> refuse_protection(const OrderRequest& request, Exchange exchange);

}  // namespace zq_core::domain
