#pragma once

// The initialiser of `kestrelon.models`: its 33 classes in registration order, listed in `__all__`.

#include <nanobind/nanobind.h>

namespace bindings::python::models {

void init_models_module(nanobind::module_& module);

}  // namespace bindings::python::models
