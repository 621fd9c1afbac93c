// Symbol, ExchangeConfig, OrderBookSubscriptionParams, ActiveOrder and ActiveOrderParams.
#include "bindings/python/models/kinds.h"
#include "bindings/python/models/record_classes.h"
#include "bindings/python/models/records.h"
#include "bindings/python/support/classes.h"

namespace bindings::python::models {

using support::Call;
using support::RecordClass;

void register_symbol(nb::module_& scope) {
    RecordClass<Symbol>(scope, "Symbol")
        .field<Text>("base", &Symbol::base)
        .field<Text>("quote", &Symbol::quote)
        .constructor(Call<Text, Text>{"Symbol.__new__", {"base", "quote"}},
                     [](std::string base, std::string quote) {
                         return Symbol{std::move(base), std::move(quote)};
                     })
        .json_text(record_json<Symbol>);
}

void register_exchange_config(nb::module_& scope) {
    RecordClass<ExchangeConfig>(scope, "ExchangeConfig")
        .field<Enum<Exchange>>("exchange", &ExchangeConfig::exchange)
        .field<Enum<Environment>>("environment", &ExchangeConfig::environment)
        .constructor(Call<Enum<Exchange>, Enum<Environment>>{"ExchangeConfig.__new__", {"exchange", "environment"}},
                     [](Exchange exchange, Environment environment) {
                         return ExchangeConfig{exchange, environment};
                     })
        .json_text(record_json<ExchangeConfig>);
}

void register_order_book_subscription_params(nb::module_& scope) {
    using T = OrderBookSubscriptionParams;
    RecordClass<T>(scope, "OrderBookSubscriptionParams")
        .field<U64>("depth", &T::depth, "The depth of the order book.")
        .field<Optional<U64>>("speed", &T::speed, "The speed of the order book updates.")
        .field<Optional<TextMap>>("extra_params", &T::extra_params, "Extra Parameters for the subscription.")
        .constructor(Call<U64, Optional<U64>, Optional<TextMap>>{"OrderBookSubscriptionParams.__new__",
                                                                 {"depth", "speed", "extra_params"}},
                     [](std::uint64_t depth, std::optional<std::uint64_t> speed,
                        std::optional<std::map<std::string, std::string>> extra_params) {
                         T value;
                         value.depth = depth;
                         value.speed = speed;
                         value.extra_params = std::move(extra_params);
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
