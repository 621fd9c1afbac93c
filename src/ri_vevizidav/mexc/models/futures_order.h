#pragma once

// The order records of MEXC's linear and inverse futures markets: Binance's USD-M order records
// (binance/linear/models/order.h), which both MEXC futures markets answer with, and their unified form tagged with
// the MEXC market that answered (`MexcLinear`, `MexcInverse`): the one record family serves both markets, so the
// market is given beside the record (binance/models/unified_order.h).

#include "ri_vevizidav/binance/linear/models/order.h"
#include "ri_vevizidav/binance/models/unified_order.h"

namespace ri_vevizidav::mexc::models::futures {

using binance::linear::models::CancelOrderResult;
using binance::linear::models::CreateOrderResult;
using binance::linear::models::GetOrderResult;

// The unified order of a futures record (Binance's conversion: id in decimal, client id, symbol, price, original
// quantity, side, type, time in force, reduce-only, the record as `orig`), of the market given.
using binance::models::to_unified_order;

}  // namespace ri_vevizidav::mexc::models::futures
