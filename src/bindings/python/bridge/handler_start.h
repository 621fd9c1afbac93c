#pragma once

// The one way a strategy handler's call is started (bridge_helpers.py: `step` is this function). A coroutine
// takes its first step at once, as a task of its own (`HandlerTask`), in a copy of the caller's context; the
// task running here, if any, is left for that step and resumed after it. A handler that finishes without
// waiting thus costs no turn of the loop, and one that waits goes on as that same task. Inside any handler
// `asyncio.current_task()`, cancellation, `asyncio.timeout` and context variables behave as in any task.
//
// A backtest starts a handler per row, so the step is driven here rather than in Python: the coroutine is sent
// into directly (no StopIteration is raised for a handler that returns), and the task object of a call that
// nobody kept (no reference, no weak reference left) is reset and used again by the next call instead of
// being made and destroyed each time. Either way every call sees a task that is running and not done, of its
// own, with no attribute left from an earlier call.
//
// Loop thread, interpreter lock held.

#include <Python.h>

namespace bindings::python::bridge {

// Starts `awaitable` on `loop` (nullptr: the running loop). New reference: None when the coroutine finished
// normally at its first step, else its task (finished with an exception, or still running); an awaitable
// that is not a coroutine goes to `asyncio.ensure_future`, which raises TypeError for what cannot be awaited: with
// the handler's name `method`, a TypeError that names it and says it is written `async def` (a handler written with
// a plain `def` returns what cannot be awaited).
// nullptr with a Python error set when starting it failed (or a KeyboardInterrupt / SystemExit raised by the
// handler, which leaves through here after being set on its task). `context`: the coroutine's own context, made
// for it by the caller and used as it is (nullptr: a copy of the current one).
PyObject* start_handler(PyObject* awaitable, PyObject* loop, PyObject* context = nullptr, const char* method = nullptr);

// `step(awaitable, loop=None, method=None)` for the helpers in Python (python_helpers.cpp installs it). Raises on
// failure.
PyObject* step_function_object();

// Takes what the step needs from the helpers' namespace once they have run.
void load_handler_start(PyObject* helpers);

}  // namespace bindings::python::bridge
