// ExchangePosition, Balance, Order, Level, LocalOrderBookUpdate and OrderSize.
#include "bindings/python/models/kinds.h"
#include "bindings/python/models/record_classes.h"
#include "bindings/python/models/records.h"
#include "bindings/python/support/classes.h"

namespace bindings::python::models {

using support::Call;
using support::RecordClass;

namespace {

// A sequence of `Level` objects (not a str); the stored list is a copy of their values, in order.
struct LevelList {
    using type = std::vector<Level>;
    // The text is a literal, not derived from the registered class, so renaming `Level` in
    // `register_level` has to be repeated here.
    static std::string python_type() { return "list[kestrelon.models.Level]"; }
    // Each call builds a new list in the vector's order; appending to it or removing from it in
    // Python leaves the C++ vector as it was.
    static nb::object to(const type& levels) {
        nb::list out;
        // The temporary copy is an rvalue, so nanobind moves it into a Python object that owns its
        // value. No list element points into the vector, which may be freed while Python still
        // holds the list.
        for (const Level& level : levels) out.append(nb::cast(Level(level)));
        return out;
    }
    // Either the whole sequence converts or an exception leaves and the partly filled vector is
    // destroyed, so a caller never gets a shortened list.
    static type from(nb::handle value) {
        // A str is itself a sequence and would pass the next check, so it has to be refused first;
        // an empty one has no items to fail on and would become an empty list.
        if (PyUnicode_Check(value.ptr())) support::raise_type_error("Can't extract `str` to `Vec`");
        // Lists and tuples pass; sets, generators and dicts do not.
        if (!PySequence_Check(value.ptr())) support::raise_cannot_convert(value, "Sequence");
        Py_ssize_t size = PySequence_Size(value.ptr());
        // A failing `__len__` gives -1 with the Python error set. This has to be caught before the
        // cast below, where -1 would turn into an enormous unsigned size.
        if (size < 0) support::raise_current();
        type out;
        out.reserve(static_cast<std::size_t>(size));
        // The length is read once, though fetching an item may run Python code. Items added to a
        // list meanwhile are not read, and a list that shrinks ends in an IndexError from the
        // fetch.
        for (Py_ssize_t i = 0; i < size; ++i) {
            // `PySequence_GetItem` returns a new reference; `steal` takes it over without adding
            // another, so it is released at the end of each pass, also when the conversion throws.
            nb::object item = nb::steal(PySequence_GetItem(value.ptr(), i));
            if (!item.is_valid()) support::raise_current();
            out.push_back(Nested<Level>::from(item));
        }
        return out;
    }
};

}  // namespace

// `value` is registered as a member of its own: the product in its description is not computed
// here.
void register_exchange_position(nb::module_& scope) {
    using T = ExchangePosition;
    RecordClass<T>(scope, "ExchangePosition")
        .field<Nested<Symbol>>("symbol", &T::symbol, "Symbol of the currency pair.")
        .field<F64>("quantity", &T::quantity, "Quantity.")
        .field<F64>("value", &T::value, "Value. (quantity * entry_price)")
        .field<F64>("entry_price", &T::entry_price, "The price of the asset when entering the position.")
        .field<Optional<F64>>("cumulative_realized_pnl", &T::cumulative_realized_pnl,
                              "Accumulated profit and loss so far.")
        .field<F64>("unrealized_pnl", &T::unrealized_pnl, "Unrealized profit and loss.")
        .field<F64>("liquidation_price", &T::liquidation_price, "Liquidation price.")
        .field<Enum<PositionSide>>("position_side", &T::position_side, "Position side.")
        .field<Optional<Enum<PositionMargin>>>("margin", &T::margin, "Margin type.")
        .field<F64>("initial_margin", &T::initial_margin, "Initial margin.")
        .field<F64>("leverage", &T::leverage, "Leverage.")
        .field<Enum<Exchange>>("exchange", &T::exchange, "Exchange interacted with.")
        .no_constructor()
        .json_text(record_json<T>);
}

// The three margin figures are optional, so a missing one can be told apart from 0.0; the wallet
// and available balances must hold a number.
void register_balance(nb::module_& scope) {
    using T = Balance;
    RecordClass<T>(scope, "Balance")
        .field<Enum<Exchange>>("exchange", &T::exchange, "Exchange interacted with.")
        .field<Text>("coin", &T::coin, "The asset name")
        .field<F64>("wallet_balance", &T::wallet_balance, "wallet balance")
        .field<F64>("available_balance", &T::available_balance, "The available balance that can be withdrawn")
        .field<Optional<F64>>("initial_margin", &T::initial_margin, "The initial margin")
        .field<Optional<F64>>("margin_balance", &T::margin_balance, "The margin balance")
        .field<Optional<F64>>("maintenance_margin", &T::maintenance_margin, "The maintenance margin")
        .no_constructor()
        .json_text(record_json<T>);
}

// `symbol` is optional text here, not the nested `Symbol` that `ExchangePosition` holds, so the
// two fields are not interchangeable.
void register_order(nb::module_& scope) {
    using T = Order;
    RecordClass<T>(scope, "Order")
        .field<Text>("exchange_order_id", &T::exchange_order_id, "Order id returned from the exchange.")
        .field<Text>("client_order_id", &T::client_order_id, "Order id specified by the client.")
        .field<Optional<Text>>("symbol", &T::symbol, "Symbol of the currency pair.")
        .field<Optional<Enum<TimeInForce>>>(
            "time_in_force", &T::time_in_force,
            "Time in force of the order.\n\nSee https://en.wikipedia.org/wiki/Time_in_force for the meaning of each "
            "value.")
        .field<Optional<Enum<OrderSide>>>("side", &T::side, "Side of the order.")
        .field<Optional<Enum<OrderType>>>("order_type", &T::order_type, "Type of the order.")
        .field<Enum<Exchange>>("exchange", &T::exchange, "Exchange interacted with.")
        .field<F64>("price", &T::price, "Price level of the order placed")
        .field<F64>("quantity", &T::quantity, "Quantity of the order placed")
        .field<Optional<Bool>>("is_reduce_only", &T::is_reduce_only,
                               "Check if the order is reduce position order or not")
        .no_constructor()
        .json_text(record_json<T>);
}

// `LevelList` casts its elements to this class, so it must be registered before the first list of
// bids or asks is converted to Python.
void register_level(nb::module_& scope) {
    RecordClass<Level>(scope, "Level")
        .field<F64>("price", &Level::price)
        .field<F64>("quantity", &Level::quantity)
        .no_constructor()
        .json_text(record_json<Level>);
}

// The best prices, the spread and the depth are members of their own; nothing here derives them
// from `bids` and `asks` or compares them with the lists.
void register_local_order_book_update(nb::module_& scope) {
    using T = LocalOrderBookUpdate;
    RecordClass<T>(scope, "LocalOrderBookUpdate")
        .field<F64>("best_bid", &T::best_bid, "The best bid price.")
        .field<LevelList>("bids", &T::bids, "The bids in the local order book up to N depth.")
        .field<F64>("best_ask", &T::best_ask, "The best ask price.")
        .field<LevelList>("asks", &T::asks, "The asks in the local order book up to N depth.")
        .field<F64>("spread", &T::spread, "The difference between the best bid and ask price.")
        .field<U64>("depth", &T::depth,
                    "The depth level of the current local order book update.\n"
                    "This is the number of bids and asks that are included in the update.")
        .field<Enum<Exchange>>("exchange", &T::exchange, "The exchange that the orders occurred on.")
        .no_constructor()
        .json_text(record_json<T>);
}

// Of the classes registered here, this is the one Python code can construct.
void register_order_size(nb::module_& scope) {
    // The converters, the argument names and the lambda's parameters correspond by position:
    // `unit` goes with the enum and `value` with the double, so a change to one order must be made
    // in all three.
    RecordClass<OrderSize>(scope, "OrderSize")
        .field<Enum<OrderSizeUnit>>("unit", &OrderSize::unit)
        .field<F64>("value", &OrderSize::value)
        .constructor(Call<Enum<OrderSizeUnit>, F64>{"OrderSize.__new__", {"unit", "value"}},
                     [](OrderSizeUnit unit, double value) {
                         // No range check is made at this point: a converted value of 0 or -1.5 is
                         // stored as it came.
                         return OrderSize{unit, value};
                     })
        .json_text(record_json<OrderSize>);
}

}  // namespace bindings::python::models
