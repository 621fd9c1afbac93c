#pragma once

// The spot order records: the answers to placing and cancelling an order ("/api/v3/order") and each open order
// ("/api/v3/openOrders"). The system's Bitmart requests take Binance's form, and so do their answers: Binance's
// spot records (binance/spot/models/order.h: the same fields, keys, forms and writer) in Bitmart's form, whose
// orders convert to `BitmartSpot` and whose order ids are numbers. Every field is required.

#include <cstdint>

#include "ri_vevizidav/binance/spot/models/order.h"
#include "zq_core/domain/exchange.h"
#include "zq_core/domain/exchanges/bitmart.h"

namespace ri_vevizidav::bitmart::models {

struct BitmartSpotForm {
    static constexpr zq_core::domain::Exchange exchange = zq_core::domain::exchanges::BitmartSpot;
    using OrderId = std::uint64_t;
    static constexpr bool sparse = false;
};

using CreateOrderResult = binance::spot::models::CreateOrderResultOf<BitmartSpotForm>;
using GetOrderResult = binance::spot::models::GetOrderResultOf<BitmartSpotForm>;
using CancelOrderResult = binance::spot::models::CancelOrderResultOf<BitmartSpotForm>;

using binance::models::to_unified_order;
using binance::models::to_unified_orders;

}  // namespace ri_vevizidav::bitmart::models
