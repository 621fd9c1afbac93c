/*
 * Registers the runtime bindings on one Python module and then sets `__all__` by hand, so a star
 * import takes just the three names listed, not the replay stepper.
 */
#include "bindings/python/runtime/runtime_module.h"

#include "bindings/python/runtime/replay_stepper.h"
#include "bindings/python/runtime/strategy_trader.h"

namespace bindings::python::runtime {

namespace nb = nanobind;

void init_runtime_module(nb::module_& module) {
    register_runtime(module);
    register_datasource_result(module);
    register_strategy_trader(module);
    register_replay_stepper(module);
    nb::list all;
    for (const char* name : {"Runtime", "DataSourceResult", "StrategyTrader"}) all.append(name);
    module.attr("__all__") = all;
}

}  // namespace bindings::python::runtime
