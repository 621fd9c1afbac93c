#pragma once

// The backtest replay stepped on the strategy's event loop. A backtest calls a data handler once per row, and
// most handlers finish without waiting for anything; running the replay on the loop's own thread makes such a
// call a plain function call instead of two thread switches. The replay task (python_helpers: `replay`) asks
// the stepper to run; the stepper delivers the trader's events, steps rows and calls handlers until
//   - the replay has ended (its outcome is kept for the runtime),
//   - it has run for a time slice (the task then lets the loop run other work once),
//   - a handler has to wait (the task waits for it, at most the handler timeout), or
//   - the strategy was busy and a candle's Update must travel the request channel (the task awaits it).
// Every handler runs as a task of its own (python_helpers: `step`). The order of calls, the rows the handlers
// see and the log lines are those of the runtime's own replay (backtest_replay.h): the trader's events reach
// `on_order_update`, `on_trade`, ... before each row and before each row's data handler, in publication order;
// a failed event handler ends the replay with its error. While it runs, the stepper also runs what other
// threads queue for the loop (finished StrategyTrader operations, log records) between rows, so they are not
// held up until it pauses. Between passes a stepper of Span::Events delivers the events the replay holds (the
// orders the end of a pass cancelled, what `on_backtest_complete` caused) the same way, and ends.
//
// Used on the loop's thread with the interpreter lock held.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nanobind/nanobind.h>

#include "bindings/python/bridge/handler_call.h"
#include "bindings/python/bridge/loop_mailbox.h"
#include "bindings/python/bridge/py_ref.h"
#include "bindings/python/bridge/row_cache.h"
#include "bindings/python/runtime/active_order_list.h"
#include "bindings/python/runtime/handler_call_context.h"
#include "bindings/python/runtime/run_calls.h"
#include "kestrelon/runtime/backtest_replay.h"
#include "kestrelon/runtime/runtime_handler.h"

namespace bindings::python::runtime {

// What the runtime learns when the replay task has ended.
struct ReplayOutcome {
    kestrelon::runtime::HandlerResult result;
};

class ReplayStepper {
public:
    enum class Pause { Ended = 0, SliceSpent = 1, HandlerWaits = 2, UpdatePending = 3 };
    // What a run of the stepper covers: a pass (its rows and the events between them), or only the events the
    // replay holds between passes (the end of a pass, `on_backtest_complete`).
    enum class Span { Pass, Events };

    // `calls`: the run's, a share of which each Update that travels the request channel holds (run_calls.h).
    ReplayStepper(std::shared_ptr<kestrelon::runtime::BacktestReplay> replay, std::shared_ptr<bridge::PyRef> strategy,
                  nanobind::object trader, std::shared_ptr<bridge::LoopMailbox> mailbox,
                  std::shared_ptr<ReplayOutcome> outcome, RunCallsRef calls, Span span = Span::Pass);
    ReplayStepper(const ReplayStepper&) = delete;
    ReplayStepper& operator=(const ReplayStepper&) = delete;

    // Runs until the next pause: (Pause, x). HandlerWaits: x is the handler's task (or future) still running.
    // UpdatePending: x is a future with None or the update's error text.
    nanobind::tuple run();

    // The waiting handler ended with `exception` (None: normally), or it was still running at its deadline. Once
    // the run has stopped waiting for the replay, nothing is reported: the run is over.
    void handler_ended(nanobind::handle exception, bool timed_out);
    // The handler of the HandlerWaits pause.
    const char* waiting_method() const { return waiting_method_; }
    // The pending update was answered: None, or the error that ends the replay.
    void update_ended(nanobind::handle error);

    // Longest stretch of rows before the loop gets to run other work. Longer than Python's switch interval
    // (5 ms): a thread waiting for the interpreter lock asks for it only after waiting that long without the
    // lock changing hands, and each time the loop releases the lock (between stretches) restarts that wait;
    // shorter stretches would leave such a thread waiting until the replay ends.
    static constexpr std::chrono::milliseconds kSlice{20};

private:
    using Step = kestrelon::runtime::BacktestReplay::Step;

    nanobind::tuple run_rows();
    // Hands the trader's events to their handlers; false when one waits or the replay has ended.
    bool deliver_events();
    // The symbol argument of a candle call: the last call's object when nobody else holds it and it is
    // unchanged, else a new one.
    nanobind::handle symbol_for(std::uint32_t topic, const zq_core::domain::CurrencyPair& pair);
    // Calls the step's data handler; false when it waits.
    bool call_data_handler(const Step& step);
    // Calls the strategy's handler `name` with `args` (the strategy, then the handler's `count - 1` arguments) as
    // the handler call `call_` (handler_call_context.h): a coroutine function's coroutine is given `context` to step
    // in; any other handler is called within `scope`, which lasts until its first step has been taken. Raises the
    // handler's error (nb::python_error).
    nanobind::object call_strategy(PyObject* name, PyObject** args, std::size_t count, nanobind::object& context,
                                   std::optional<HandlerCallScope>& scope);
    // Starts what a handler's call returned, in `context` when it has one; false when it waits (`waiting_` is set).
    bool start_handler(const char* method, bool event, nanobind::handle awaitable, nanobind::handle context);
    // A handler failed: logged; an event handler's failure ends the replay.
    void handler_failed(const char* method, bool event, bridge::HandlerOutcome outcome);
    // The handler call in progress, as the strategy's requests name it (handler_call_context.h): from just before
    // the method is called (its lookup done) until it has ended, or the replay stopped waiting for it.
    void begin_call();
    void end_call();
    nanobind::tuple end(kestrelon::runtime::HandlerResult result);

    std::shared_ptr<kestrelon::runtime::BacktestReplay> replay_;
    std::shared_ptr<bridge::PyRef> strategy_;
    nanobind::object trader_;
    std::shared_ptr<bridge::LoopMailbox> mailbox_;  // runs what other threads queue for the loop meanwhile
    std::shared_ptr<ReplayOutcome> outcome_;
    RunCallsRef calls_;
    Span span_;
    bridge::RowCache rows_;
    ActiveOrderObjects active_orders_;
    std::vector<nanobind::object> keys_;     // per topic: its buffer key as Python text
    std::vector<nanobind::object> symbols_;  // per topic: the symbol handed to its last candle call
    std::optional<Step> pending_update_;     // a candle waiting for its Update
    std::optional<Step> due_;                // a row whose data handler is to be called next
    const char* waiting_method_ = nullptr;   // the handler that waits
    bool waiting_event_ = false;             // ... and whether it handles a trader event
    nanobind::tuple waiting_;                // the HandlerWaits pause run() returns
    kestrelon::runtime::HandlerCall call_;   // the handler call in progress, or the last one
    HandlerCallContexts call_contexts_;      // the contexts the calls' coroutines step in
    bool ended_ = false;
};

// Registers the stepper's Python class (internal; not in the module's names).
void register_replay_stepper(nanobind::module_& module);

}  // namespace bindings::python::runtime
