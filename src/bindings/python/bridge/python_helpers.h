#pragma once

// The few pieces of the bridge that are plainest in Python itself, compiled once when the module is imported:
//
// - `RunFuture`: an asyncio future whose cancellation asks the work behind it to wind down (its `cancel()`
//   calls the hook stored in `_kn_on_cancel` and returns True) and becomes cancelled only when that work has
//   ended (`_kn_finish_cancelled()`), so whoever awaits it resumes after the shutdown, not before.
// - `drive(awaitable, done)`: runs a strategy handler's awaitable on the current loop and calls `done(None)`
//   or `done(exception)`. A coroutine is stepped right here, so one that completes without waiting costs no
//   task; only one that has to wait is handed to an asyncio task at the point where it waits.
// - `resume(coro, pending, done)`: hands a coroutine that was stepped elsewhere and now waits on `pending` to an
//   asyncio task from that point, then calls `done` as `drive` does.
// - `replay(stepper, limit, done)`: runs a backtest replay stepper (runtime/replay_stepper.h) as a task on the
//   current loop, waiting for each handler that has to wait at most `limit` seconds, then calls `done` as
//   `drive` does.

#include <nanobind/nanobind.h>

namespace bindings::python::bridge {

// Compiles the helpers; called by the module initialiser (interpreter lock held). Raises on failure.
void load_python_helpers();

// The helpers; valid after `load_python_helpers` for the rest of the process.
nanobind::handle run_future_type();
nanobind::handle drive_function();
nanobind::handle resume_function();
nanobind::handle replay_function();

}  // namespace bindings::python::bridge
