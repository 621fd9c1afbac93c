// StopParams, OrderParams, OpenedTrade, FloatWithTime and CopyTradeUpdate: a strategy's orders and the
// events its handlers receive.
#include "bindings/python/models/kinds.h"
#include "bindings/python/models/record_classes.h"
#include "bindings/python/models/records.h"
#include "bindings/python/support/classes.h"

namespace bindings::python::models {

using support::BoundArguments;
using support::convert_argument;
using support::RecordClass;

namespace {

constexpr const char* kMarketPriceDoc =
    "This is only useful for backtest / paper trade where it allows the users\n"
    "to override the current market price.\n"
    "\n"
    "NOTE: Use with care because if this price is an obsurd value then it can\n"
    "      affect the performance to be very drifted from the actual expectation.";

// A tuple of exactly two `FloatWithTime` (equity, available balance).
struct FloatWithTimePair {
    using type = std::pair<FloatWithTime, FloatWithTime>;
    static std::string python_type() { return "tuple[kestrelon.models.FloatWithTime, kestrelon.models.FloatWithTime]"; }
    static nb::object to(const type& pair) {
        return nb::make_tuple(Nested<FloatWithTime>::to(pair.first), Nested<FloatWithTime>::to(pair.second));
    }
    static type from(nb::handle value) {
        if (!PyTuple_Check(value.ptr())) support::raise_cannot_convert(value, "PyTuple");
        const Py_ssize_t size = PyTuple_GET_SIZE(value.ptr());
        if (size != 2) {
            support::raise_value_error("expected tuple of length 2, but got tuple of length " + std::to_string(size));
        }
        return {Nested<FloatWithTime>::from(PyTuple_GET_ITEM(value.ptr(), 0)),
                Nested<FloatWithTime>::from(PyTuple_GET_ITEM(value.ptr(), 1))};
    }
};

}  // namespace

void register_stop_params(nb::module_& scope) {
    RecordClass<StopParams>(scope, "StopParams")
        .field<F64>("trigger_price", &StopParams::trigger_price)
        .field<Enum<Direction>>("trigger_direction", &StopParams::trigger_direction)
        .constructor(
            {"StopParams.__new__", {"trigger_price", "trigger_direction"}, 2, {"float", "kestrelon.models.Direction"}},
            [](const BoundArguments& a) {
                return StopParams{convert_argument(a, 0, F64::from), convert_argument(a, 1, Enum<Direction>::from)};
            });
}

void register_order_params(nb::module_& scope) {
    using T = OrderParams;
    RecordClass<T>(scope, "OrderParams")
        .field<Enum<OrderSide>>("side", &T::side)
        .field<F64>("quantity", &T::quantity)
        .field<Optional<F64>>("limit", &T::limit)
        .field<Optional<Nested<StopParams>>>("stop", &T::stop)
        .field<Bool>("reduce", &T::reduce)
        .field<Nested<Symbol>>("symbol", &T::symbol)
        .field<Optional<F64>>("market_price", &T::market_price, kMarketPriceDoc)
        .constructor({"OrderParams.__new__",
                      {"side", "quantity", "symbol", "limit", "stop", "reduce", "market_price"},
                      3,
                      {"kestrelon.models.OrderSide", "float", "kestrelon.models.Symbol", "float | None",
                       "kestrelon.models.StopParams | None", "bool | None", "float | None"}},
                     [](const BoundArguments& a) {
                         T value;
                         value.side = convert_argument(a, 0, Enum<OrderSide>::from);
                         value.quantity = convert_argument(a, 1, F64::from);
                         value.symbol = convert_argument(a, 2, Nested<Symbol>::from);
                         if (!a.absent(3)) value.limit = convert_argument(a, 3, F64::from);
                         if (!a.absent(4)) value.stop = convert_argument(a, 4, Nested<StopParams>::from);
                         if (!a.absent(5)) value.reduce = convert_argument(a, 5, Bool::from);
                         if (!a.absent(6)) value.market_price = convert_argument(a, 6, F64::from);
                         return value;
                     })
        .json_text(record_json<T>);
}

void register_opened_trade(nb::module_& scope) {
    using T = OpenedTrade;
    RecordClass<T>(scope, "OpenedTrade")
        .field<F64>("quantity", &T::quantity)
        .field<Enum<OrderSide>>("side", &T::side)
        .field<F64>("entry_price", &T::entry_price)
        .field<Time>("entry_time", &T::entry_time)
        .constructor({"OpenedTrade.__new__",
                      {"quantity", "side", "entry_price", "entry_time"},
                      4,
                      {"float", "kestrelon.models.OrderSide", "float", "datetime.datetime"}},
                     [](const BoundArguments& a) {
                         return T{convert_argument(a, 0, F64::from), convert_argument(a, 1, Enum<OrderSide>::from),
                                  convert_argument(a, 2, F64::from), convert_argument(a, 3, Time::from)};
                     })
        .json_text(record_json<T>);
}

void register_float_with_time(nb::module_& scope) {
    RecordClass<FloatWithTime>(scope, "FloatWithTime")
        .field<F64>("value", &FloatWithTime::value)
        .field<Time>("timestamp", &FloatWithTime::timestamp)
        .no_constructor()
        .json_text(record_json<FloatWithTime>);
}

void register_copy_trade_update(nb::module_& scope) {
    using T = CopyTradeUpdate;
    RecordClass<T>(scope, "CopyTradeUpdate")
        .field<Text>("user_id", &T::user_id)
        .field<Text>("copy_trade_id", &T::copy_trade_id)
        .field<Optional<Nested<OpenedTrade>>>("trade_update", &T::trade_update)
        .field<Optional<FloatWithTimePair>>("market_update", &T::market_update)
        .field<Optional<Nested<FloatWithTime>>>("stop_update", &T::stop_update)
        .no_constructor()
        .json_text(record_json<T>);
}

}  // namespace bindings::python::models
