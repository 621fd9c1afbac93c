/*
 * Turns the core's trading values into the records that Python code receives. Enumerations go
 * through models::from_core, which can fail when Python has no matching constant; a function that
 * depends on one returns Converted and passes the first error on, while the others return the
 * record directly. Some fields are instead left as none, where losing the whole record would cost
 * more than losing the field. Larger conversions are built from the smaller ones, and no state is
 * shared between calls.
 */
#include "bindings/python/runtime/conversions.h"

#include <type_traits>
#include <variant>

namespace bindings::python::runtime {

models::Symbol to_symbol(const zq_core::domain::CurrencyPair& pair) { return models::Symbol{pair.base, pair.quote}; }

Converted<models::OrderResponse> to_order_response(const zq_core::domain::OrderResponse& response) {
    auto exchange = models::from_core(response.exchange);
    if (!exchange) return std::unexpected(exchange.error());
    return models::OrderResponse{*exchange, response.exchange_order_id.value, response.client_order_id.value};
}

// The four enumerations the update cannot do without are converted before the record is begun, and
// the first failure is returned. An order type without a Python constant fails the update here,
// whereas to_order leaves it as none.
Converted<models::OrderUpdate> to_order_update(const zq_core::domain::UnifiedOrderUpdate& update) {
    auto order_type = models::from_core(update.order_type);
    if (!order_type) return std::unexpected(order_type.error());
    auto side = models::from_core(update.side);
    if (!side) return std::unexpected(side.error());
    auto status = models::from_core(update.status);
    if (!status) return std::unexpected(status.error());
    auto exchange = models::from_core(update.exchange);
    if (!exchange) return std::unexpected(exchange.error());
    models::OrderUpdate out;
    out.symbol = to_symbol(update.symbol);
    out.order_type = *order_type;
    out.side = *side;
    // A time in force Python has no constant of (Bybit's RPI) reads as none, as an open order's does (to_order), never
    // at the cost of the update.
    if (auto time_in_force = models::from_core(update.time_in_force)) {
        out.time_in_force = *time_in_force;
    } else {
        // Set explicitly, so that the field reads as none whatever a fresh record starts with.
        out.time_in_force.reset();
    }
    out.exchange_order_id = update.exchange_order_id;
    // from_core splits the core's single count into whole seconds and a nanosecond part that is
    // not negative: 1.5 s after the epoch becomes 1 and 500'000'000, 0.5 s before it becomes -1
    // and 500'000'000. The record's range is the wider one, so no core time is refused.
    out.order_time = models::UtcTime::from_core(update.order_time);
    out.updated_time = models::UtcTime::from_core(update.updated_time);
    out.size = update.size;
    out.filled_size = update.filled_size;
    out.remain_size = update.remain_size;
    out.price = update.price;
    out.client_order_id = update.client_order_id;
    out.status = *status;
    out.exchange = *exchange;
    out.is_reduce_only = update.is_reduce_only;
    out.is_hedge_mode = update.is_hedge_mode;
    return out;
}

// The long and the short side stay separate and are not netted. The values are filled in by
// position, long before short and quantity before average price, so this order must follow the
// record's.
models::Position to_position(const kestrelon::trader::Position& position) {
    return models::Position{{position.long_.quantity, position.long_.avg_price},
                            {position.short_.quantity, position.short_.avg_price}};
}

// Takes only what describes the opening of the trade. The side is the one part that can fail.
Converted<models::OpenedTrade> to_opened_trade(const kestrelon::records::Trade& trade) {
    auto side = models::from_core(trade.side);
    if (!side) return std::unexpected(side.error());
    return models::OpenedTrade{trade.quantity, *side, trade.entry_price, models::UtcTime::from_core(trade.entry_time)};
}

models::FloatWithTime to_float_with_time(const kestrelon::statistics::ValueWithTime& value) {
    return models::FloatWithTime{value.value, models::UtcTime::from_core(value.timestamp)};
}

// Fills the two ids, which each kind of event has, and exactly one of trade_update, market_update
// and stop_update, so the field that is set tells Python which kind came.
Converted<models::CopyTradeUpdate> to_copy_trade_update(const kestrelon::runtime::CopyTradeUpdate& update) {
    // The return type is spelled out because the body returns both an unexpected error and a plain
    // record, from which no common type could be deduced.
    return std::visit(
        [](const auto& event) -> Converted<models::CopyTradeUpdate> {
            using T = std::remove_cvref_t<decltype(event)>;
            models::CopyTradeUpdate out;
            out.user_id = event.user_id;
            out.copy_trade_id = event.copy_trade_id;
            // Chosen at compile time, since data has a different type in each alternative and a
            // branch meant for one need not compile for another.
            if constexpr (std::is_same_v<T, kestrelon::runtime::copy_trade::Trade>) {
                auto trade = to_opened_trade(event.data);
                if (!trade) return std::unexpected(trade.error());
                out.trade_update = *trade;
            } else if constexpr (std::is_same_v<T, kestrelon::runtime::copy_trade::MarketUpdate>) {
                out.market_update =
                    std::pair{to_float_with_time(event.data.first), to_float_with_time(event.data.second)};
            } else {
                // Takes every alternative not named above. One added to the variant later would
                // land here and be reported as a stop if its data converts, so it needs a branch
                // of its own.
                out.stop_update = to_float_with_time(event.data);
            }
            return out;
        },
        update);
}

// ActiveOrderObjects::list_of calls this when it cannot hand out an earlier object again. That
// choice compares the id and the four parameters set here; a field added here must be compared in
// shows() too, or a strategy could be given an object with an outdated value.
Converted<models::ActiveOrder> to_active_order(const kestrelon::trader::ActiveOrder& order) {
    auto side = models::from_core(order.params.side);
    if (!side) return std::unexpected(side.error());
    return models::ActiveOrder{
        models::ActiveOrderParams{order.params.quantity, order.params.take_profit, order.params.stop_loss, *side},
        order.client_order_id};
}

Converted<models::Order> to_order(const zq_core::domain::UnifiedGetOrder& order) {
    auto exchange = models::from_core(order.exchange);
    if (!exchange) return std::unexpected(exchange.error());
    models::Order out;
    out.exchange_order_id = order.exchange_order_id.value;
    out.client_order_id = order.client_order_id.value;
    out.symbol = order.symbol;
    // A time in force or an order type of the venue's that Python has no constant of (Binance's GTD, Bybit's RPI,
    // one a venue leaves blank, a limit-maker order) reads as none, as one the venue leaves out: never as another
    // constant, and never at the cost of the list the order is in.
    if (order.time_in_force) {
        // The error is dropped on purpose: the field keeps the value of a fresh record and the
        // order is still returned.
        if (auto time_in_force = models::from_core(*order.time_in_force)) out.time_in_force = *time_in_force;
    }
    // A side the venue leaves out stays unset, but one that is given and cannot be converted fails
    // the order, because a missing side would hide whether it buys or sells.
    if (order.side) {
        auto side = models::from_core(*order.side);
        if (!side) return std::unexpected(side.error());
        out.side = *side;
    }
    if (order.order_type) {
        if (auto order_type = models::from_core(*order.order_type)) out.order_type = *order_type;
    }
    out.exchange = *exchange;
    out.price = order.price;
    out.quantity = order.quantity;
    out.is_reduce_only = order.is_reduce_only;
    return out;
}

// Exchange, side and margin must all convert, or the position is refused with the first error. The
// amounts are copied as they are, with nothing recomputed from the others.
Converted<models::ExchangePosition> to_exchange_position(const zq_core::domain::UnifiedPosition& position) {
    auto exchange = models::from_core(position.exchange);
    if (!exchange) return std::unexpected(exchange.error());
    auto side = models::from_core(position.position_side);
    if (!side) return std::unexpected(side.error());
    auto margin = models::from_core(position.margin);
    if (!margin) return std::unexpected(margin.error());
    models::ExchangePosition out;
    out.symbol = to_symbol(position.symbol);
    out.quantity = position.quantity;
    out.value = position.value;
    out.entry_price = position.entry_price;
    out.cumulative_realized_pnl = position.cumulative_realized_pnl;
    out.unrealized_pnl = position.unrealized_pnl;
    out.liquidation_price = position.liquidation_price;
    out.position_side = *side;
    out.margin = *margin;
    out.initial_margin = position.initial_margin;
    out.leverage = position.leverage;
    out.exchange = *exchange;
    return out;
}

Converted<models::Balance> to_balance(const zq_core::domain::UnifiedBalance& balance) {
    auto exchange = models::from_core(balance.exchange);
    if (!exchange) return std::unexpected(exchange.error());
    // Filled by position: the amounts after the coin are wallet, available, initial margin, margin
    // balance and maintenance margin. Reordering the record's fields means reordering these as
    // well.
    return models::Balance{*exchange,
                           balance.coin,
                           balance.wallet_balance,
                           balance.available_balance,
                           balance.initial_margin,
                           balance.margin_balance,
                           balance.maintenance_margin};
}

}  // namespace bindings::python::runtime
