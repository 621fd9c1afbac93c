#pragma once

// The calls of a run that go on as tasks of their own: the requests of its StrategyTraders that are not served at
// once, and the candle updates of a backtest's replay (each a bridge awaitable, awaitable.h). Each such task holds a
// share of its run's calls from its spawn until it has ended; the run holds one while it goes on. The source fires
// when the last share has gone (stop.h), and `start()` waits for that before it returns, so that no task of a run
// outlives its start(). Once the run has let go of its share, none is to be had: a call is then answered without a
// task ("the run has ended").
//
//     RunCalls calls = std::make_shared<platform::async::StopSource>();
//     auto all_ended = calls->token();
//     RunCallsRef ref = calls;                        // what the run's StrategyTraders keep
//     if (auto share = ref.lock()) ...                // a call's task holds `share` until it has ended
//     calls.reset(); co_await all_ended.wait();       // the run is over: its calls' tasks end

#include <memory>

#include "platform/async/stop.h"

namespace bindings::python::runtime {

using RunCalls = std::shared_ptr<platform::async::StopSource>;
using RunCallsRef = std::weak_ptr<platform::async::StopSource>;

}  // namespace bindings::python::runtime
