#pragma once

// The pieces of the bridge that are plainest in Python itself (bridge_helpers.py, compiled into the module at
// build time and run once when it is imported):
//
// - `RunFuture`: an asyncio future whose cancellation asks the work behind it to wind down (its `cancel()`
//   calls the hook stored in `_kn_on_cancel` and returns True) and becomes cancelled only when that work has
//   ended (`_kn_finish_cancelled()`), so whoever awaits it resumes after the shutdown, not before.
// - `start_run(begin, limit, timed_out)`: the coroutine `Runtime.start()` gives. Its first step calls
//   `begin(tasks)`, which takes the run guard and gives the run's RunFuture; the run's `tasks` (a `RunTasks`: the
//   handler calls that wait and the backtest's replay) still going once the run is over are cancelled and waited
//   for, at most `limit` seconds (`timed_out(method)` for a handler still going then), before it returns or raises.
// - `HandlerTask`: the task a strategy handler runs as; `step(awaitable)` (handler_start.h, installed here)
//   starts a handler's awaitable as such a task whose first step runs at once: None when it finished normally,
//   else the task (finished with an exception, or waiting). The one way every handler call is started.
// - `drive(awaitable, done, tasks=None, method=None)`: `step`, then `done(None)` or `done(exception)` once the
//   handler has ended; a call that waits is one of `tasks` meanwhile.
// - `replay(stepper, limit, done, tasks=None)`: runs a backtest replay stepper (runtime/replay_stepper.h) as a task
//   on the current loop (one of `tasks`, as are the handlers it waits for), waiting for each handler that has to
//   wait at most `limit` seconds, then calls `done` as `drive` does.
// - `outcome(task)`: None, or the exception a finished task ended with (CancelledError when cancelled).
// - `traceback_text(exception)`: the exception's traceback as Python prints it.
// - `watch_run_signals(future, on_signal)`: while the run behind `future` goes on (main thread only), SIGTERM calls
//   `on_signal("SIGTERM")` unless the process handles SIGTERM itself, and a SIGINT calls `on_signal("SIGINT")`
//   before the handler in place; handlers installed meanwhile stay. A `start_run` whose run a SIGTERM stopped raises
//   SystemExit(143) once the run is over (PID 1 included); a second Ctrl-C or SIGTERM ends their winding down at once.
// - `watch_wait(future)`: while the main thread waits on `future`, a call of the module outside any run, a SIGTERM
//   ends the wait with SystemExit(143) (unless the process handles SIGTERM itself).
// - `trader_call(name)`: the maker of the coroutines the trader call `name` gives (awaitable.h, `trader_call`).

#include <nanobind/nanobind.h>

namespace bindings::python::bridge {

// Runs the helpers; called by the module initialiser (interpreter lock held). Raises on failure.
void load_python_helpers();

// The helpers; valid after `load_python_helpers` for the rest of the process.
nanobind::handle run_future_type();
nanobind::handle start_run_function();
nanobind::handle step_function();
nanobind::handle drive_function();
nanobind::handle replay_function();
nanobind::handle outcome_function();
nanobind::handle traceback_function();
nanobind::handle watch_run_signals_function();
nanobind::handle watch_wait_function();
nanobind::handle trader_call_function();

}  // namespace bindings::python::bridge
