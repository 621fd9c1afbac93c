#pragma once

// The order records of MEXC's linear and inverse futures markets: Binance's USD-M order records
// (binance/linear/models/order.h), which both MEXC futures markets answer with, and their unified form tagged with
// the MEXC market that answered (`MexcLinear`, `MexcInverse`): the one record family serves both markets, so the
// market is given beside the record.

#include <utility>

#include "ri_vevizidav/binance/linear/models/order.h"
#include "ri_vevizidav/binance/models/unified_order.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::mexc::models::futures {

using binance::linear::models::CancelOrderResult;
using binance::linear::models::CreateOrderResult;
using binance::linear::models::GetOrderResult;

// The unified order of a futures record (Binance's conversion: id in decimal, client id, symbol, price, original
// quantity, side, type, time in force, reduce-only, the record as `orig`), of the market `market`.
template <class Record>
zq_core::domain::UnifiedOrder<Record> to_unified_order(Record record, zq_core::domain::Exchange market) {
    auto order = binance::models::to_unified_order(std::move(record));
    order.exchange = market;
    return order;
}

}  // namespace ri_vevizidav::mexc::models::futures
