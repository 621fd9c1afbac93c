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

// The contexts of handler calls made one after another, for their coroutines' steps. Each call's context holds what
// a copy of the current context holds, and the call. Making one costs a copy and a change of its table of variables;
// so the last one made is handed out again, naming the new call, when it provably is no other call's any more: the
// current context's variables are those it was made from, nothing changed its own, and no context, task or Python
// code holds it, its table or the value naming the call (the references the garbage collector sees, counted). Then no
// code that ran in an earlier call can find it, and a task an earlier call left behind still names that call.
class HandlerCallContexts {
public:
    HandlerCallContexts() = default;
    HandlerCallContexts(const HandlerCallContexts&) = delete;
    HandlerCallContexts& operator=(const HandlerCallContexts&) = delete;
    ~HandlerCallContexts();

    // The context `call`'s coroutine is to take its steps in, given to that coroutine alone. Raises
    // (nb::python_error) when it cannot be made; as with `HandlerCallScope`, a call that could not be set names none.
    nanobind::object context_for(const kestrelon::runtime::HandlerCall& call);
    // Begins the call after `last` (the last one begun, which has ended): on `last`'s state when the kept context
    // names it and is to be handed out again, so that only `last` and that context hold it
    // (`HandlerCall::begin_after`); else anew. Ask before `context_for`, which then takes what this found.
    kestrelon::runtime::HandlerCall next_call(const kestrelon::runtime::HandlerCall& last);

private:
    // Whether the last context may be handed out again (see above); the thread's current context is `current`.
    bool reusable(PyObject* current) const;
    void forget();

    PyObject* context_ = nullptr;                       // the last context made
    PyObject* vars_ = nullptr;                          // ... its table of variables as made
    PyObject* root_ = nullptr;                          // ... that table's root, which holds the value (borrowed)
    PyObject* outer_vars_ = nullptr;                    // ... and the table of the context it was copied from
    PyObject* value_ = nullptr;                         // the value naming the call in it
    kestrelon::runtime::HandlerCall* named_ = nullptr;  // ... and what it holds
    bool found_reusable_ = false;                       // what `next_call` found, for the `context_for` after it
};

}  // namespace bindings::python::runtime
