#pragma once

// The handler call the strategy's code runs in, as the Python side keeps it: a context variable of the handler's
// task. It is set while the strategy's method is called and takes its first step, so the handler's task holds it in
// its context, and so does every task the handler starts (asyncio copies the creator's context): a StrategyTrader
// call names the call it was made in (`current_handler_call`), whichever task makes it, and a backtest refuses it
// once that call has ended (kestrelon/runtime/handler_call.h).
//
// Loop thread, interpreter lock held.

#include <Python.h>

#include <nanobind/nanobind.h>

#include "kestrelon/runtime/handler_call.h"

namespace bindings::python::runtime {

// The handler call of the code running now, from the current context; none outside every handler.
kestrelon::runtime::HandlerCall current_handler_call();

// `call` is the current context's handler call while the value lives (the earlier one back afterwards).
//
// How a caller of handlers one after another (the backtest's replay) starts each: a handler that is a coroutine
// function (`async def`) runs none of its code when called, only makes its coroutine, so the call is set in the
// context its steps will take (`HandlerCallContexts`) and the current one is left alone; any other handler runs its
// code when called, within a `HandlerCallScope`.
class HandlerCallScope {
public:
    explicit HandlerCallScope(const kestrelon::runtime::HandlerCall& call);
    HandlerCallScope(const HandlerCallScope&) = delete;
    HandlerCallScope& operator=(const HandlerCallScope&) = delete;
    ~HandlerCallScope();

private:
    PyObject* token_ = nullptr;  // what resets the variable; none when setting it failed
};

// Whether calling `handler` runs none of the strategy's code: a coroutine function, plain or bound, which only
// makes its coroutine.
bool makes_coroutine_only(PyObject* handler);

// The contexts of handler calls made one after another, for their coroutines' steps.
class HandlerCallContexts {
public:
    HandlerCallContexts() = default;
    HandlerCallContexts(const HandlerCallContexts&) = delete;
    HandlerCallContexts& operator=(const HandlerCallContexts&) = delete;
    ~HandlerCallContexts();

    // A copy of the current context in which `call` is the handler call. The value the context holds for it is
    // made once and used again while nothing else holds it (no context made for an earlier call lives on): a call
    // then costs no new object of its own. Raises (nb::python_error) when the copy cannot be made; as with
    // `HandlerCallScope`, a call that could not be set names none.
    nanobind::object context_for(const kestrelon::runtime::HandlerCall& call);

private:
    PyObject* value_ = nullptr;  // the value the last context was given
};

}  // namespace bindings::python::runtime
