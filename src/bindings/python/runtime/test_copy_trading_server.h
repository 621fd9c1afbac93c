#pragma once

// TEST-ONLY: `kestrelon._testing.start_copy_trading_server`, the copy-trading server on its own, with followers
// that trade nowhere, for the HTTP tests. Nothing in the system uses it.

#include <nanobind/nanobind.h>

namespace bindings::python::runtime {

void add_copy_trading_testing_entries(nanobind::handle testing);

}  // namespace bindings::python::runtime
