#pragma once

// The initialiser of `kestrelon.runtime`: the classes `Runtime`, `DataSourceResult` and `StrategyTrader`, in
// this order, each listed in `__all__`.

#include <nanobind/nanobind.h>

namespace bindings::python::runtime {

void init_runtime_module(nanobind::module_& module);

void register_runtime(nanobind::module_& scope);
void register_datasource_result(nanobind::module_& scope);

}  // namespace bindings::python::runtime
