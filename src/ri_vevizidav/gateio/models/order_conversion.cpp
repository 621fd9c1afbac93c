/*
 * Turns Gate.io futures order records of all four answer kinds into unified orders through one
 * template. Each conversion first finds the contract in the caller's symbol table, which supplies
 * the unified symbol and the multiplier that turns contract counts into order quantity, so that
 * table must be filled beforehand. Nothing is kept between calls.
 */
#include "ri_vevizidav/gateio/models/order_conversion.h"

#include <cmath>

#include "platform/text/display.h"
#include "zq_core/domain/unified_order.h"
#include "zq_core/utils/decimal.h"
#include "zq_core/utils/lenient_number.h"

namespace ri_vevizidav::gateio::models {

using zq_core::domain::GeneralError;
using zq_core::domain::OrderSide;
using zq_core::domain::OrderType;

namespace {

// The sign of the size wins, and `auto_size` is looked at only when the size is neither above nor
// below zero. An absent `auto_size` equals neither text, so it ends in no side.
std::optional<OrderSide> side_of(double size, const std::optional<std::string>& auto_size) {
    if (size > 0) return OrderSide::Buy;
    if (size < 0) return OrderSide::Sell;
    if (auto_size == "close_long") return OrderSide::Sell;
    if (auto_size == "close_short") return OrderSide::Buy;
    return std::nullopt;
}

}  // namespace

// Both signs are dropped before subtracting because a sell carries negative counts: size -10 with
// left -4 and multiplier 0.01 gives (10 - 4) * 0.01 = 0.06.
double filled_contracts(double size, double left, double multiplier) {
    return zq_core::utils::decimal_difference(std::fabs(size), std::fabs(left)) * multiplier;
}

template <OrderAnswer Answer>
std::expected<zq_core::domain::UnifiedOrder<FuturesOrder<Answer>>, GeneralError> to_unified_order(
    const FuturesOrder<Answer>& record, zq_core::domain::Exchange exchange,
    const zq_core::client::rest::UnifiedSymbolTable& symbols) {
    const auto found = symbols.find(record.contract);
    if (found == symbols.end()) {
        return std::unexpected(GeneralError("Cannot find symbol info for " + record.contract + " in exchange " +
                                            platform::text::display(exchange)));
    }
    const auto& info = found->second;
    zq_core::domain::UnifiedOrder<FuturesOrder<Answer>> order;
    order.exchange_order_id = zq_core::domain::ExchangeOrderId(std::to_string(record.id));
    order.client_order_id = zq_core::domain::ClientOrderId(record.text);
    order.symbol = info.symbol.to_symbol('_');
    order.time_in_force = record.tif;
    order.side = side_of(record.size, record.auto_size);
    order.order_type = record.price == 0 ? OrderType::market() : OrderType::limit();
    order.exchange = exchange;
    order.price = record.price;
    // A contract without a multiplier counts as one unit, here and in the filled quantity below,
    // so the two stay comparable.
    order.quantity = std::fabs(record.size) * info.quanto_multiplier.value_or(1.0);
    // Only listed records must carry `left`. Elsewhere a missing one reads as 0, which would make
    // the order look completely filled.
    if constexpr (Answer == OrderAnswer::Listed) {
        // Gate.io gives no filled value: the average price of the fills stands for it.
        order.filled_quantity = filled_contracts(record.size, record.left, info.quanto_multiplier.value_or(1.0));
        order.average_price = zq_core::utils::optional_float_text(record.fill_price);
    }
    order.is_reduce_only = record.is_reduce_only;
    order.orig = record;
    return order;
}

// The template's body is visible only in this source file, so other files can link only to the
// kinds instantiated here; a new `OrderAnswer` value needs its own line below.
#define KN_GATEIO_ORDER_CONVERSION(Answer)                                                                      \
    template std::expected<zq_core::domain::UnifiedOrder<FuturesOrder<Answer>>, GeneralError> to_unified_order( \
        const FuturesOrder<Answer>&, zq_core::domain::Exchange, const zq_core::client::rest::UnifiedSymbolTable&);

KN_GATEIO_ORDER_CONVERSION(OrderAnswer::Created)
KN_GATEIO_ORDER_CONVERSION(OrderAnswer::Replaced)
KN_GATEIO_ORDER_CONVERSION(OrderAnswer::Listed)
KN_GATEIO_ORDER_CONVERSION(OrderAnswer::Cancelled)

#undef KN_GATEIO_ORDER_CONVERSION

}  // namespace ri_vevizidav::gateio::models
