/*
 * Turns one open order as Gmex reports it into the unified order. The side and type codes are read
 * first, and an unknown one ends the conversion with an error, so a caller gets either a fully
 * filled order or none.
 */
#include "ri_vevizidav/gmex/models/order_conversion.h"

#include <string>

#include "zq_core/domain/exchanges/gmex.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::gmex::models {

using zq_core::domain::GeneralError;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderType;

std::expected<zq_core::domain::UnifiedOrder<OpenOrderDataResult>, GeneralError> to_unified_order(
    const OpenOrderDataResult& order) {
    zq_core::domain::UnifiedOrder<OpenOrderDataResult> unified;
    switch (order.entrust_type) {
        case 1: unified.side = OrderSide::Buy; break;
        case 2: unified.side = OrderSide::Sell; break;
        default:
            // The code is a uint8_t; std::to_string widens it to int, so a 7 shows as "7" and not
            // as a control character.
            return std::unexpected(
                GeneralError("Invalid order side from gmex-wsserver: " + std::to_string(order.entrust_type)));
    }
    // Code 4 is what a post-only placement sends, but it becomes a plain limit here; the record
    // kept in `orig` still tells the two apart.
    switch (order.type) {
        case 1:
        case 3:
        case 4: unified.order_type = OrderType::limit(); break;
        case 2: unified.order_type = OrderType::market(); break;
        default:
            return std::unexpected(
                GeneralError("Invalid order type from gmex-wsserver: " + std::to_string(order.type)));
    }
    unified.exchange_order_id = zq_core::domain::ExchangeOrderId(std::to_string(order.id));
    unified.client_order_id = zq_core::domain::ClientOrderId(order.client_order_id);
    unified.symbol = order.symbol;
    unified.price = order.entrust_price;
    unified.quantity = order.amount;
    unified.filled_quantity = order.traded_amount;
    unified.filled_value = order.traded_money;
    unified.exchange = zq_core::domain::exchanges::GmexSpot;
    unified.orig = order;
    return unified;
}

}  // namespace ri_vevizidav::gmex::models
