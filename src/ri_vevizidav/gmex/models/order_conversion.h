#pragma once

// Gmex's open orders in unified form: Gmex's id in decimal, the client order id and symbol as sent, the side of
// "entrust_type" (1 buy, 2 sell), the type of "type" (1, 3, 4 limit; 2 market), "entrust_price" and "amount" as
// price and quantity, "traded_amount" and "traded_money" as what it has filled and for what; the record kept
// whole. Any other side or type code fails with its text.

#include <expected>

#include "ri_vevizidav/gmex/models/order.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/unified_order_fwd.h"

namespace ri_vevizidav::gmex::models {

std::expected<zq_core::domain::UnifiedOrder<OpenOrderDataResult>, zq_core::domain::GeneralError> to_unified_order(
    const OpenOrderDataResult& order);

}  // namespace ri_vevizidav::gmex::models
