#pragma once

// `StrategyTrader`: the strategy's handle on its run. Each method turns its arguments into one strategy
// request, sent at the call, and gives a coroutine (bridge::trader_call) of the run's answer (awaited at most 10
// seconds) as a Python value or `Exception`.

#include <nanobind/nanobind.h>

#include "bindings/python/models/runtime_config.h"
#include "bindings/python/runtime/run_calls.h"
#include "kestrelon/runtime/strategy_channel.h"
#include "platform/process/fork.h"

namespace bindings::python::runtime {

struct StrategyTraderState {
    models::RuntimeConfig config;
    // Its run's: in a forked child, neither used nor destroyed.
    platform::process::ProcessBound<kestrelon::runtime::SendStrategyRequest> request;
    RunCallsRef calls;  // its run's calls: a request that goes on as a task holds a share of them
};

void register_strategy_trader(nanobind::module_& scope);

// A new Python StrategyTrader of the run whose calls are `calls`; interpreter lock held.
nanobind::object new_strategy_trader(models::RuntimeConfig config, kestrelon::runtime::SendStrategyRequest request,
                                     RunCallsRef calls);

}  // namespace bindings::python::runtime
