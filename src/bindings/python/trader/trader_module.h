#pragma once

// The initialiser of `kestrelon.trader`: the class `Trader`, direct access to one exchange account.

#include <nanobind/nanobind.h>

namespace bindings::python::trader {

void init_trader_module(nanobind::module_& module);

}  // namespace bindings::python::trader
