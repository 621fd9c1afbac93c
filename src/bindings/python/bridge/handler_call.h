#pragma once

// Calling a Python coroutine function from C++ work: the call is made on the loop's thread (through the
// loop's mailbox, interpreter lock held), the awaitable it returns runs there as a task of its own whose first
// step is taken at once (python_helpers.h: `step`), and the waiting C++ coroutine resumes when it has finished.
// The waiting thread never holds the interpreter lock. A call that waits is added to `tasks` (a run's
// `RunTasks`, python_helpers.h), named `method`, while it goes on. `ended`, when given, runs on the loop's thread as
// soon as the call has ended, with how it ended, before the waiting coroutine can learn it (in the context the call
// ran in, so that what it logs is the call's); `around`, when given,
// is made on the loop's thread before the call is made and let go once its first step has been taken (a context
// variable the handler's task is to start with, say).

#include <functional>
#include <memory>
#include <string>

#include <nanobind/nanobind.h>

#include "bindings/python/bridge/loop_mailbox.h"
#include "bindings/python/bridge/py_ref.h"
#include "platform/async/executor.h"

namespace bindings::python::bridge {

// How a call ended.
struct HandlerOutcome {
    enum class Kind {
        Completed,    // the awaitable finished normally (its value is dropped)
        CallFailed,   // making the call raised (missing method, wrong arity, ...): `error` is that exception's
                      // display, "TypeName: text"
        AwaitFailed,  // the awaitable raised, was cancelled or could not be awaited: `error` as above
        LoopGone,     // the loop closed or the interpreter is finalising before the call ended
    };
    Kind kind = Kind::Completed;
    std::string error;
    std::string traceback;             // CallFailed, AwaitFailed: the Python traceback, as Python prints it
    std::shared_ptr<PyRef> exception;  // CallFailed, AwaitFailed: the exception raised
    // The exception is a KeyboardInterrupt or SystemExit (Ctrl-C, sys.exit() in the handler): the user's stop, which
    // goes on from the loop to whoever runs it, and no failure of the handler to report.
    bool stops = false;

    bool ok() const { return kind == Kind::Completed; }
};

// Told how a call ended, and whether its caller still waits for that (not once the run has stopped waiting), on the
// loop's thread (lock held).
using Ended = std::function<void(const HandlerOutcome&, bool awaited)>;

// Builds the awaitable on the loop's thread (lock held): normally `strategy.<method>(*args)`. A Python error
// it raises ends the call as `CallFailed`.
using MakeAwaitable = std::move_only_function<nanobind::object()>;

platform::async::Awaitable<HandlerOutcome> call_on_loop(std::shared_ptr<LoopMailbox> mailbox, MakeAwaitable make,
                                                        std::shared_ptr<PyRef> tasks = nullptr,
                                                        const char* method = nullptr, Ended ended = {},
                                                        std::function<std::shared_ptr<void>()> around = {});

// "TypeName: text" of a Python exception object; lock held.
std::string exception_display(nanobind::handle exception);
// The outcome of a failure with `exception`: its display and its traceback; lock held.
HandlerOutcome failed(HandlerOutcome::Kind kind, nanobind::handle exception);

}  // namespace bindings::python::bridge
