// Symbol, ExchangeConfig, OrderBookSubscriptionParams, ActiveOrder and ActiveOrderParams.
#include "bindings/python/models/kinds.h"
#include "bindings/python/models/record_classes.h"
#include "bindings/python/models/records.h"
#include "bindings/python/support/classes.h"

namespace bindings::python::models {

using support::BoundArguments;
using support::convert_argument;
using support::RecordClass;

void register_symbol(nb::module_& scope) {
    RecordClass<Symbol>(scope, "Symbol")
        .field<Text>("base", &Symbol::base)
        .field<Text>("quote", &Symbol::quote)
        .constructor({"Symbol.__new__", {"base", "quote"}, 2, {"str", "str"}},
                     [](const BoundArguments& a) {
                         return Symbol{convert_argument(a, 0, Text::from), convert_argument(a, 1, Text::from)};
                     })
        .json_text(record_json<Symbol>);
}

void register_exchange_config(nb::module_& scope) {
    RecordClass<ExchangeConfig>(scope, "ExchangeConfig")
        .field<Enum<Exchange>>("exchange", &ExchangeConfig::exchange)
        .field<Enum<Environment>>("environment", &ExchangeConfig::environment)
        .constructor({"ExchangeConfig.__new__",
                      {"exchange", "environment"},
                      2,
                      {"kestrelon.models.Exchange", "kestrelon.models.Environment"}},
                     [](const BoundArguments& a) {
                         return ExchangeConfig{convert_argument(a, 0, Enum<Exchange>::from),
                                               convert_argument(a, 1, Enum<Environment>::from)};
                     })
        .json_text(record_json<ExchangeConfig>);
}

void register_order_book_subscription_params(nb::module_& scope) {
    using T = OrderBookSubscriptionParams;
    RecordClass<T>(scope, "OrderBookSubscriptionParams")
        .field<U64>("depth", &T::depth, "The depth of the order book.")
        .field<Optional<U64>>("speed", &T::speed, "The speed of the order book updates.")
        .field<Optional<TextMap>>("extra_params", &T::extra_params, "Extra Parameters for the subscription.")
        .constructor({"OrderBookSubscriptionParams.__new__",
                      {"depth", "speed", "extra_params"},
                      1,
                      {"int", "int | None", "dict[str, str] | None"}},
                     [](const BoundArguments& a) {
                         T value;
                         value.depth = convert_argument(a, 0, U64::from);
                         if (!a.absent(1)) value.speed = convert_argument(a, 1, U64::from);
                         if (!a.absent(2)) value.extra_params = convert_argument(a, 2, TextMap::from);
                         return value;
                     })
        .json_text(record_json<T>);
}

void register_active_order_classes(nb::module_& scope) {
    RecordClass<ActiveOrderParams>(scope, "ActiveOrderParams")
        .field<F64>("quantity", &ActiveOrderParams::quantity)
        .field<Optional<F64>>("take_profit", &ActiveOrderParams::take_profit)
        .field<Optional<F64>>("stop_loss", &ActiveOrderParams::stop_loss)
        .field<Enum<OrderSide>>("side", &ActiveOrderParams::side)
        .no_constructor();
    RecordClass<ActiveOrder>(scope, "ActiveOrder")
        .field<Nested<ActiveOrderParams>>("params", &ActiveOrder::params)
        .field<Text>("client_order_id", &ActiveOrder::client_order_id)
        .no_constructor()
        .json_text(record_json<ActiveOrder>);
    // The types stay registered for the whole process; only the module's names go.
    for (const char* name : {"ActiveOrderParams", "ActiveOrder"}) {
        new nb::object(scope.attr(name));  // intentionally never released
        nb::delattr(scope, name);
    }
}

}  // namespace bindings::python::models
