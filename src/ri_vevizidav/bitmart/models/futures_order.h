#pragma once

// The order records of Bitmart's linear and inverse futures markets in the system's request form: Binance's USD-M
// order records (binance/linear/models/order.h), one family for both markets, and their unified form tagged with
// the Bitmart market that answered (`BitmartLinear`, `BitmartInverse`): id in decimal, client id, symbol, price,
// original quantity, side, type, time in force, reduce-only, the record as `orig` (binance/models/unified_order.h).
//
//     auto order = futures::to_unified_order(std::move(record), exchanges::BitmartLinear);

#include "ri_vevizidav/binance/linear/models/order.h"
#include "ri_vevizidav/binance/models/unified_order.h"

namespace ri_vevizidav::bitmart::models::futures {

using binance::linear::models::CancelOrderResult;
using binance::linear::models::CreateOrderResult;
using binance::linear::models::GetOrderResult;

using binance::models::to_unified_order;

}  // namespace ri_vevizidav::bitmart::models::futures
