#pragma once

// The handler call the strategy's code runs in, as the Python side keeps it: a context variable of the handler's
// task. It is set while the strategy's method is called and takes its first step, so the handler's task holds it in
// its context, and so does every task the handler starts (asyncio copies the creator's context): a StrategyTrader
// call names the call it was made in (`current_handler_call`), whichever task makes it, and a backtest refuses it
// once that call has ended (kestrelon/runtime/handler_call.h).
//
// Loop thread, interpreter lock held.

#include <Python.h>

#include "kestrelon/runtime/handler_call.h"

namespace bindings::python::runtime {

// The handler call of the code running now, from the current context; none outside every handler.
kestrelon::runtime::HandlerCall current_handler_call();

// `call` is the current context's handler call while the value lives (the earlier one back afterwards).
class HandlerCallScope {
public:
    explicit HandlerCallScope(const kestrelon::runtime::HandlerCall& call);
    HandlerCallScope(const HandlerCallScope&) = delete;
    HandlerCallScope& operator=(const HandlerCallScope&) = delete;
    ~HandlerCallScope();

private:
    PyObject* token_ = nullptr;  // what resets the variable; none when setting it failed
};

}  // namespace bindings::python::runtime
