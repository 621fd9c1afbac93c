// Candle, Trade, OrderResponse, OrderUpdate, Position and PositionData: records the system hands out.
#include "bindings/python/models/kinds.h"
#include "bindings/python/models/record_classes.h"
#include "bindings/python/models/records.h"
#include "bindings/python/support/classes.h"

namespace bindings::python::models {

using support::RecordClass;

void register_candle(nb::module_& scope) {
    using T = Candle;
    RecordClass<T>(scope, "Candle")
        .field<Time>("start_time", &T::start_time, "The beginning timestamp of the candle.")
        .field<Time>("end_time", &T::end_time, "The ending timestamp of the candle.")
        .field<F64>("open", &T::open, "The opening price of the candle.")
        .field<F64>("high", &T::high, "The highest price of the candle.")
        .field<F64>("low", &T::low, "The lowest price of the candle.")
        .field<F64>("close", &T::close, "The closing price of the candle.")
        .field<F64>("volume", &T::volume, "The volume of the base asset.")
        .field<Optional<U64>>("trade_count", &T::trade_count, "The number of trades occurred within the candle.")
        .field<Bool>("is_closed", &T::is_closed, "Indicate whether the candle is closed")
        .field<Nested<Symbol>>("symbol", &T::symbol, "The symbol of the candle.")
        .field<Enum<Exchange>>("exchange", &T::exchange, "The exchange that the trade occurred on.")
        .field<Enum<Interval>>("interval", &T::interval, "The interval that the candle closed on.")
        .no_constructor()
        .json_text(record_json<T>);
}

void register_trade(nb::module_& scope) {
    using T = Trade;
    RecordClass<T>(scope, "Trade")
        .field<Text>("id", &T::id, "The unique identifier of the trade.")
        .field<F64>("price", &T::price, "The price of the trade.")
        .field<F64>("quantity", &T::quantity, "The quantity of the trade.")
        .field<Enum<OrderSide>>("side", &T::side, "The order side of the trade.")
        .field<Optional<Enum<OrderType>>>("order_type", &T::order_type, "The order type of the trade.")
        .field<Nested<Symbol>>("symbol", &T::symbol, "The currency pair of the trade.")
        .field<Enum<Exchange>>("exchange", &T::exchange, "The exchange that the trade occurred on.")
        .field<Time>("timestamp", &T::timestamp)
        .no_constructor()
        .json_text(record_json<T>);
}

void register_order_response(nb::module_& scope) {
    using T = OrderResponse;
    RecordClass<T>(scope, "OrderResponse")
        .field<Enum<Exchange>>("exchange", &T::exchange, "The exchange that the order was created on.")
        .field<Text>("exchange_order_id", &T::exchange_order_id, "The exchange's order ID.")
        .field<Text>("client_order_id", &T::client_order_id, "The client's order ID.")
        .no_constructor()
        .json_text(record_json<T>);
}

void register_order_update(nb::module_& scope) {
    using T = OrderUpdate;
    RecordClass<T>(scope, "OrderUpdate")
        .field<Nested<Symbol>>("symbol", &T::symbol, "The trading pair of the order.")
        .field<Enum<OrderType>>("order_type", &T::order_type, "The type of the order.")
        .field<Enum<OrderSide>>("side", &T::side, "The side of the order.")
        .field<Optional<Enum<TimeInForce>>>(
            "time_in_force", &T::time_in_force,
            "The time in force for the order; None for one of the exchange's that has no constant here (Bybit's RPI).")
        .field<Text>("exchange_order_id", &T::exchange_order_id, "The unique identifier of the order.")
        .field<Time>("order_time", &T::order_time, "The timestamp when the order was created.")
        .field<Time>("updated_time", &T::updated_time, "The timestamp when the order was last updated.")
        .field<F64>("size", &T::size, "The quantity of the order.")
        .field<F64>("filled_size", &T::filled_size, "The quantity of the order that has been filled.")
        .field<F64>("remain_size", &T::remain_size, "The quantity of the order that has not been filled.")
        .field<F64>("price", &T::price, "The price of the order.")
        .field<Text>("client_order_id", &T::client_order_id, "The tracking id of the order.")
        .field<Enum<OrderStatus>>("status", &T::status, "The status of the order.")
        .field<Enum<Exchange>>("exchange", &T::exchange, "The exchange that the trade occurred on.")
        .field<Bool>("is_reduce_only", &T::is_reduce_only,
                     "Is reduce only, if this is true then this reduce the position we have made")
        .field<Bool>("is_hedge_mode", &T::is_hedge_mode, "Is hedge mode, if this is true then this is a hedging order.")
        .no_constructor()
        .json_text(record_json<T>);
}

void register_position(nb::module_& scope) {
    RecordClass<Position>(scope, "Position")
        .field<Nested<PositionData>>("long", &Position::long_leg)
        .field<Nested<PositionData>>("short", &Position::short_leg)
        .no_constructor()
        .json_text(record_json<Position>);
}

void register_position_data(nb::module_& scope) {
    RecordClass<PositionData>(scope, "PositionData")
        .field<F64>("quantity", &PositionData::quantity)
        .field<F64>("avg_price", &PositionData::avg_price)
        .no_constructor()
        .json_text(record_json<PositionData>);
}

}  // namespace bindings::python::models
