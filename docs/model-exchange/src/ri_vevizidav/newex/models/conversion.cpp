// Newex's records as the unified ones (conversion.h).

#include "ri_vevizidav/newex/models/conversion.h"

#include <utility>

#include "zq_core/domain/exchanges/newex.h"
#include "zq_core/domain/order_stream_context.h"
#include "zq_core/domain/unified_order.h"
#include "zq_core/utils/decimal.h"
#include "zq_core/utils/precision.h"
#include "zq_core/utils/time.h"

namespace ri_vevizidav::newex::models {

namespace {

using zq_core::domain::OrderStatus;
using zq_core::domain::PositionSide;

// The switch has no default, so the compiler can warn when a state is added without a case.
// Rejected leaves the switch for the final return, which also takes a value outside the
// enumeration.
OrderStatus unified_status(OrderState state) {
    switch (state) {
        case OrderState::New: return OrderStatus::Created;
        case OrderState::PartiallyFilled: return OrderStatus::PartiallyFilled;
        case OrderState::Filled: return OrderStatus::Filled;
        case OrderState::Cancelled: return OrderStatus::Cancelled;
        case OrderState::Rejected: break;
    }
    return OrderStatus::Rejected;
}

zq_core::domain::OrderType unified_type(OrderKind kind) {
    return kind == OrderKind::Market ? zq_core::domain::OrderType::market() : zq_core::domain::OrderType::limit();
}

}  // namespace

// Builds the whole table or none of it: one instrument whose precision cannot be worked out fails
// the call, and the rows already made are dropped. An empty list gives an empty table.
std::expected<UnifiedSymbolTable, GeneralError> unified_symbol_table(const InstrumentList& instruments) {
    UnifiedSymbolTable table;
    for (const Instrument& instrument : instruments) {
        // The precision is the count of decimals in the step, so a tick size of 0.01 gives 2 and a
        // quantity step of 0.001 gives 3.
        auto price_decimals = zq_core::utils::get_precision(instrument.tick_size);
        auto quantity_decimals = zq_core::utils::get_precision(instrument.qty_step);
        if (!price_decimals) return std::unexpected(std::move(price_decimals.error()));
        if (!quantity_decimals) return std::unexpected(std::move(quantity_decimals.error()));
        zq_core::domain::UnifiedSymbolInfo info;
        info.symbol = zq_core::domain::CurrencyPair(instrument.base, instrument.quote);
        info.quantity_precision = static_cast<std::uint8_t>(*quantity_decimals);
        info.price_precision = static_cast<std::uint8_t>(*price_decimals);
        info.exchange = zq_core::domain::exchanges::NewexLinear;
        info.tick_size = instrument.tick_size;
        info.min_qty = instrument.min_qty;
        info.max_qty = instrument.max_qty;
        // The key is the exchange's own symbol text, such as "BTCUSDT", since that is what stream
        // records are looked up by; the pair is kept inside the row. If a symbol is listed twice,
        // the later instrument replaces the earlier one.
        table.insert_or_assign(instrument.symbol, std::move(info));
    }
    return table;
}

// Needs no symbol table and cannot fail: the symbol stays the exchange's text. Limit price and
// average fill price are kept apart here, unlike in to_order_update. The fill's value and average
// price stay empty while the exchange gives none.
zq_core::domain::UnifiedOrder<Order> to_unified_order(const Order& order) {
    zq_core::domain::UnifiedOrder<Order> unified;
    unified.exchange_order_id = zq_core::domain::ExchangeOrderId(order.order_id);
    unified.client_order_id = zq_core::domain::ClientOrderId(order.client_order_id);
    unified.symbol = order.symbol;
    unified.side = order.side;
    unified.order_type = unified_type(order.type);
    unified.exchange = zq_core::domain::exchanges::NewexLinear;
    unified.price = order.price;
    unified.quantity = order.qty;
    unified.is_reduce_only = order.reduce_only;
    unified.filled_quantity = order.filled_qty;
    unified.filled_value = order.filled_value;
    unified.average_price = order.avg_price;
    unified.status = unified_status(order.status);
    unified.orig = order;
    return unified;
}

// Stamps the update with the market passed in, where to_unified_order names NewexLinear itself.
// All lookups and time conversions that can fail come before the update is filled, so the caller
// gets a complete update or an error.
std::expected<zq_core::domain::UnifiedOrderUpdate, GeneralError> to_order_update(
    const Order& order, zq_core::domain::Exchange market, const UnifiedSymbolTable& symbols,
    const std::unordered_map<zq_core::domain::CurrencyPair, zq_core::domain::UnifiedSymbolInfo>& own_symbols) {
    // The pointer refers to a row of one of the two tables, so it is used only within this call.
    const auto* info = zq_core::domain::stream_symbol(order.symbol, symbols, own_symbols);
    if (info == nullptr) return std::unexpected(GeneralError("no symbol information for " + order.symbol));
    auto created = zq_core::utils::datetime_from_millis(static_cast<std::int64_t>(order.created_time));
    auto updated = zq_core::utils::datetime_from_millis(static_cast<std::int64_t>(order.updated_time));
    if (!created) return std::unexpected(std::move(created.error()));
    if (!updated) return std::unexpected(std::move(updated.error()));
    zq_core::domain::UnifiedOrderUpdate update;
    update.symbol = info->symbol;
    update.order_type = unified_type(order.type);
    update.side = order.side;
    update.exchange_order_id = order.order_id;
    update.order_time = *created;
    update.updated_time = *updated;
    update.size = order.qty;
    update.filled_size = order.filled_qty;
    // Goes through the decimal helper because a bare subtraction of doubles leaves binary residue:
    // 0.3 - 0.1 gives 0.19999999999999998.
    update.remain_size = zq_core::utils::decimal_difference(order.qty, order.filled_qty);
    // One member serves for two prices: the average fill price once there is one, else the order's
    // own price. A limit order at 100 reports 100 before any fill, and 99.5 once it has filled at
    // an average of 99.5.
    update.price = order.avg_price.value_or(order.price);
    update.client_order_id = order.client_order_id;
    update.status = unified_status(order.status);
    update.exchange = market;
    update.is_reduce_only = order.reduce_only;
    update.filled_value = order.filled_value;
    return update;
}

// Looks only in the market's table; unlike to_order_update, it has no table of the consumer's own
// symbols to fall back on.
std::expected<zq_core::domain::UnifiedPosition, GeneralError> to_unified_position(const Position& position,
                                                                                  zq_core::domain::Exchange market,
                                                                                  const UnifiedSymbolTable& symbols) {
    const auto found = symbols.find(position.symbol);
    if (found == symbols.end()) return std::unexpected(GeneralError("no symbol information for " + position.symbol));
    zq_core::domain::UnifiedPosition unified;
    if (position.side == "long") {
        unified.position_side = PositionSide::OneWayLong;
    } else if (position.side == "short") {
        unified.position_side = PositionSide::OneWayShort;
    } else if (position.side != "none") {
        // Only "none" gets past the chain without setting a side, which leaves position_side at
        // its default. Any other text is an error, so an unfamiliar side is never taken for a
        // closed position.
        return std::unexpected(GeneralError("unknown position side " + position.side));
    }
    // Checked here so that the choice of margin further down can treat everything but "isolated"
    // as cross.
    if (position.margin_mode != "cross" && position.margin_mode != "isolated") {
        return std::unexpected(GeneralError("unknown margin mode " + position.margin_mode));
    }
    auto updated = zq_core::utils::datetime_from_millis(static_cast<std::int64_t>(position.updated_time));
    if (!updated) return std::unexpected(std::move(updated.error()));
    unified.symbol = found->second.symbol;
    unified.quantity = position.size;
    // Valued at the entry price, not at a current market price: a size of 2 entered at 30000 gives
    // 60000, however the price has moved since.
    unified.value = position.size * position.entry_price;
    unified.entry_price = position.entry_price;
    unified.unrealized_pnl = position.unrealised_pnl;
    unified.liquidation_price = position.liq_price;
    unified.margin = position.margin_mode == "isolated" ? zq_core::domain::PositionMargin::Isolated
                                                        : zq_core::domain::PositionMargin::Cross;
    unified.leverage = position.leverage;
    // This is the entry value divided by the leverage: 2 at 30000 with leverage 10 gives 6000. It
    // is computed here and not read from the exchange.
    unified.initial_margin = zq_core::domain::mul_div(position.size, position.entry_price, position.leverage);
    unified.updated_time = *updated;
    unified.exchange = market;
    return unified;
}

}  // namespace ri_vevizidav::newex::models
