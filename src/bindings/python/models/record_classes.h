#pragma once

// Creation of the record classes of `kestrelon.models`, one function per class. Each creates the class in
// `scope` (which binds its name there); the module initialiser calls them in registration order.

#include <nanobind/nanobind.h>

namespace bindings::python::models {

namespace nb = nanobind;

void register_exchange_config(nb::module_& scope);
void register_order_book_subscription_params(nb::module_& scope);
void register_symbol(nb::module_& scope);
void register_candle(nb::module_& scope);
void register_trade(nb::module_& scope);
void register_order_response(nb::module_& scope);
void register_order_update(nb::module_& scope);
void register_position(nb::module_& scope);
void register_position_data(nb::module_& scope);
void register_exchange_position(nb::module_& scope);
void register_balance(nb::module_& scope);
void register_order(nb::module_& scope);
void register_level(nb::module_& scope);
void register_local_order_book_update(nb::module_& scope);
void register_order_size(nb::module_& scope);
void register_runtime_config(nb::module_& scope);
void register_stop_params(nb::module_& scope);
void register_order_params(nb::module_& scope);
void register_opened_trade(nb::module_& scope);
void register_float_with_time(nb::module_& scope);
void register_copy_trade_update(nb::module_& scope);
// `ActiveOrder` and `ActiveOrderParams` reach Python only as handler arguments: created in `scope`, then
// unbound from it.
void register_active_order_classes(nb::module_& scope);

}  // namespace bindings::python::models
