// StopParams, OrderParams, OpenedTrade, FloatWithTime and CopyTradeUpdate: a strategy's orders and the
// events its handlers receive.
#include "bindings/python/models/kinds.h"
#include "bindings/python/models/record_classes.h"
#include "bindings/python/models/records.h"
#include "bindings/python/support/classes.h"

namespace bindings::python::models {

using support::Call;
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
    // Nested::to wraps a copy of each half, so the Python objects in the tuple do not alias the
    // record.
    static nb::object to(const type& pair) {
        return nb::make_tuple(Nested<FloatWithTime>::to(pair.first), Nested<FloatWithTime>::to(pair.second));
    }
    static type from(nb::handle value) {
        // A two-element list is refused as well. The check has to come first because the
        // PyTuple_GET_ macros do not verify the object's type.
        if (!PyTuple_Check(value.ptr())) support::raise_cannot_convert(value, "PyTuple");
        const Py_ssize_t size = PyTuple_GET_SIZE(value.ptr());
        // PyTuple_GET_ITEM does no bounds check, so the length is settled before any item is read.
        // Three items give "expected tuple of length 2, but got tuple of length 3".
        if (size != 2) {
            support::raise_value_error("expected tuple of length 2, but got tuple of length " + std::to_string(size));
        }
        // The items are borrowed references that the tuple keeps alive. Braces evaluate left to
        // right, so if both items are unsuitable the error concerns the first.
        return {Nested<FloatWithTime>::from(PyTuple_GET_ITEM(value.ptr(), 0)),
                Nested<FloatWithTime>::from(PyTuple_GET_ITEM(value.ptr(), 1))};
    }
};

}  // namespace

// The kinds in Call, the argument names and the lambda parameters correspond by position: F64 with
// "trigger_price" and a double, Enum<Direction> with "trigger_direction" and a Direction. Change
// the three together.
void register_stop_params(nb::module_& scope) {
    RecordClass<StopParams>(scope, "StopParams")
        .field<F64>("trigger_price", &StopParams::trigger_price)
        .field<Enum<Direction>>("trigger_direction", &StopParams::trigger_direction)
        .constructor(Call<F64, Enum<Direction>>{"StopParams.__new__", {"trigger_price", "trigger_direction"}},
                     [](double trigger_price, Direction trigger_direction) {
                         return StopParams{trigger_price, trigger_direction};
                     });
}

// The constructor takes its arguments in a different order from the fields: symbol is third there
// but sixth among the fields. limit and market_price are both Optional<F64>, so exchanging their
// names in the list would still compile and swap the two values.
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
        .constructor(
            Call<Enum<OrderSide>, F64, Nested<Symbol>, Optional<F64>, Optional<Nested<StopParams>>, Optional<Bool>,
                 Optional<F64>>{"OrderParams.__new__",
                                {"side", "quantity", "symbol", "limit", "stop", "reduce", "market_price"}},
            [](OrderSide side, double quantity, Symbol symbol, std::optional<double> limit,
               std::optional<StopParams> stop, std::optional<bool> reduce, std::optional<double> market_price) {
                T value;
                value.side = side;
                value.quantity = quantity;
                value.symbol = std::move(symbol);
                value.limit = limit;
                value.stop = stop;
                // When reduce is absent the record keeps the value it was default-constructed
                // with, which is why the record is built first and filled member by member.
                if (reduce) value.reduce = *reduce;
                value.market_price = market_price;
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
        .constructor(Call<F64, Enum<OrderSide>, F64, Time>{"OpenedTrade.__new__",
                                                           {"quantity", "side", "entry_price", "entry_time"}},
                     [](double quantity, OrderSide side, double entry_price, UtcTime entry_time) {
                         // Aggregate initialisation follows the member order of OpenedTrade.
                         // quantity and entry_price are both doubles, so exchanging them would
                         // compile and silently mix size with price.
                         return T{quantity, side, entry_price, entry_time};
                     })
        .json_text(record_json<T>);
}

// Python code cannot construct this class; instances reach it from C++, for example through
// Nested<FloatWithTime>::to when a record field holds one.
void register_float_with_time(nb::module_& scope) {
    RecordClass<FloatWithTime>(scope, "FloatWithTime")
        .field<F64>("value", &FloatWithTime::value)
        .field<Time>("timestamp", &FloatWithTime::timestamp)
        .no_constructor()
        .json_text(record_json<FloatWithTime>);
}

// The three updates are separate optionals, and nothing here requires exactly one to be set.
// market_update goes through FloatWithTimePair, so it appears in Python as a two-item tuple,
// whereas stop_update is a single FloatWithTime. repr() text comes from record_json, which can
// return a failure instead of text.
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
