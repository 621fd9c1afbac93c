#pragma once

// TEST-ONLY: adds the hidden submodule `kestrelon._testing` (see testing_module.cpp).

#include <nanobind/nanobind.h>

namespace bindings::python::models {

void add_testing_module(nanobind::module_& package);

}  // namespace bindings::python::models
