#pragma once

// The strategy's handler table over a Python strategy object: each entry calls the strategy's method of the
// same name, on the event loop of the run, with a new StrategyTrader and the event converted into Python
// records, and reports how the returned coroutine ended.

#include <memory>
#include <mutex>

#include "bindings/python/bridge/handler_call.h"
#include "kestrelon/trader/trader_events.h"
#include "bindings/python/bridge/loop_mailbox.h"
#include "bindings/python/bridge/py_ref.h"
#include "bindings/python/models/runtime_config.h"
#include "bindings/python/runtime/active_order_list.h"
#include "bindings/python/runtime/replay_stepper.h"
#include "bindings/python/runtime/run_calls.h"
#include "kestrelon/runtime/runtime_handler.h"

namespace bindings::python::runtime {

using kestrelon::runtime::HandlerResult;
using kestrelon::runtime::History;
using kestrelon::runtime::SendStrategyRequest;
using platform::async::Awaitable;

// The strategy's own exception, carried by the error of the handler call it ended, so that the run's error raises
// from it (`raise ... from`): `except` of its type matches the `__cause__` of what `start()` raises.
struct StrategyException {
    std::shared_ptr<bridge::PyRef> exception;
};

// A handler's outcome as the runtime sees it: "An error occurred while calling Python's `<method>` handler: " and
// the exception's display when the awaitable failed, and Python's error unchanged when the call itself failed (a
// missing method, a wrong parameter count); either error carries the exception (StrategyException).
HandlerResult handler_result(const char* method, bridge::HandlerOutcome outcome);

// Logs a failed call (ERROR, once per call, with the Python traceback in the record's `exc_text`): "An error occurred
// while calling Python's `<method>` handler: " and the exception's display; nothing for a completed call or the
// user's stop. Its caller logs it where the call ended, before taking its `handler_result`.
void log_handler_failure(const char* method, const bridge::HandlerOutcome& outcome);

// The arguments after the StrategyTrader of the handler a trader event goes to; interpreter lock held. May raise.
// An active-order list is built by `active_orders` (none: every order converted anew).
nanobind::tuple event_arguments(const kestrelon::trader::TraderEvent& event,
                                ActiveOrderObjects* active_orders = nullptr);

class PythonRuntimeHandler final : public kestrelon::runtime::RuntimeHandler {
public:
    // Interpreter lock held. Nothing is looked up on `strategy` here.
    PythonRuntimeHandler(nanobind::handle strategy, models::RuntimeConfig config);

    // The loop the handlers run on from now on (the one running `start`), the run's `RunTasks` (python_helpers.h)
    // that the calls which wait join, and the run's calls (run_calls.h), which its StrategyTraders' requests and its
    // replay's updates hold a share of while they go on as tasks; nullptr: none. The run's work on the loop is done in
    // a copy of the context current here (run_context.h). Interpreter lock held when `mailbox` is given.
    void use_loop(std::shared_ptr<bridge::LoopMailbox> mailbox, nanobind::handle tasks = nanobind::handle(),
                  RunCallsRef calls = {});

    Awaitable<HandlerResult> on_init(SendStrategyRequest trader) override;
    Awaitable<HandlerResult> on_datasource_interval(SendStrategyRequest trader, std::string key,
                                                    History history) override;
    Awaitable<HandlerResult> on_order_update(SendStrategyRequest trader,
                                             zq_core::domain::UnifiedOrderUpdate update) override;
    Awaitable<HandlerResult> on_backtest_complete(SendStrategyRequest trader) override;
    Awaitable<HandlerResult> on_trade(SendStrategyRequest trader, kestrelon::records::Trade trade) override;
    Awaitable<HandlerResult> on_market_update(SendStrategyRequest trader, kestrelon::statistics::ValueWithTime equity,
                                              kestrelon::statistics::ValueWithTime available_balance) override;
    Awaitable<HandlerResult> on_copy_trade_update(SendStrategyRequest trader,
                                                  kestrelon::runtime::CopyTradeUpdate update) override;
    Awaitable<HandlerResult> on_active_order_interval(SendStrategyRequest trader,
                                                      kestrelon::trader::ActiveOrderList active_orders) override;
    Awaitable<HandlerResult> on_candle_closed(SendStrategyRequest trader, std::string key,
                                              zq_core::domain::CurrencyPair symbol, History history) override;
    // Step the replay on the strategy's event loop (see replay_stepper.h): a pass, and the events between passes.
    Awaitable<HandlerResult> drive_replay(std::shared_ptr<kestrelon::runtime::BacktestReplay> replay) override;
    Awaitable<HandlerResult> deliver_replay_events(std::shared_ptr<kestrelon::runtime::BacktestReplay> replay) override;

private:
    Awaitable<HandlerResult> step_replay(std::shared_ptr<kestrelon::runtime::BacktestReplay> replay,
                                         ReplayStepper::Span span);
    // Builds the arguments after the StrategyTrader (loop thread, lock held); may raise.
    using BuildArguments = std::move_only_function<nanobind::object()>;
    Awaitable<HandlerResult> call(const char* method, SendStrategyRequest trader, BuildArguments arguments);
    std::shared_ptr<bridge::LoopMailbox> mailbox();
    std::shared_ptr<bridge::PyRef> tasks();
    std::shared_ptr<bridge::PyRef> context();
    RunCallsRef calls();

    std::shared_ptr<bridge::PyRef> strategy_;
    models::RuntimeConfig config_;
    std::mutex mutex_;
    std::shared_ptr<bridge::LoopMailbox> mailbox_;  // guarded by mutex_
    std::shared_ptr<bridge::PyRef> tasks_;          // guarded by mutex_
    std::shared_ptr<bridge::PyRef> context_;        // guarded by mutex_: the context the run was started in
    RunCallsRef calls_;                             // guarded by mutex_
};

}  // namespace bindings::python::runtime
