#include "bindings/python/runtime/handler_call_context.h"

#include <nanobind/nanobind.h>

namespace bindings::python::runtime {

namespace nb = nanobind;

namespace {

using kestrelon::runtime::HandlerCall;

constexpr const char* kCapsuleName = "kestrelon.handler_call";

// The variable, made on first use and kept for the process.
PyObject* variable() {
    static PyObject* const made = PyContextVar_New("kestrelon_handler_call", nullptr);
    return made;
}

void free_call(PyObject* capsule) { delete static_cast<HandlerCall*>(PyCapsule_GetPointer(capsule, kCapsuleName)); }

// The variable's value naming `call`: a new reference, nullptr with the error set when it cannot be made.
PyObject* new_value(const HandlerCall& call) {
    auto* held = new HandlerCall(call);
    PyObject* capsule = PyCapsule_New(held, kCapsuleName, &free_call);
    if (capsule == nullptr) delete held;
    return capsule;
}

}  // namespace

HandlerCall current_handler_call() {
    PyObject* var = variable();
    if (var == nullptr) {
        PyErr_Clear();
        return {};
    }
    PyObject* value = nullptr;
    if (PyContextVar_Get(var, nullptr, &value) != 0) {
        PyErr_Clear();
        return {};
    }
    HandlerCall call;
    if (value != nullptr && PyCapsule_IsValid(value, kCapsuleName)) {
        call = *static_cast<HandlerCall*>(PyCapsule_GetPointer(value, kCapsuleName));
    }
    Py_XDECREF(value);
    return call;
}

HandlerCallScope::HandlerCallScope(const HandlerCall& call) {
    PyObject* var = variable();
    PyObject* capsule = var != nullptr ? new_value(call) : nullptr;
    if (capsule != nullptr) token_ = PyContextVar_Set(var, capsule);
    Py_XDECREF(capsule);
    // Without the variable the call's requests name no call, and a backtest refuses them: nothing is lost silently.
    if (token_ == nullptr) PyErr_Clear();
}

HandlerCallScope::~HandlerCallScope() {
    if (token_ == nullptr) return;
    if (PyContextVar_Reset(variable(), token_) != 0) PyErr_Clear();
    Py_DECREF(token_);
}

bool makes_coroutine_only(PyObject* handler) {
    PyObject* function = PyMethod_Check(handler) ? PyMethod_GET_FUNCTION(handler) : handler;
    if (!PyFunction_Check(function)) return false;
    const auto* code = reinterpret_cast<PyCodeObject*>(PyFunction_GET_CODE(function));
    return (code->co_flags & CO_COROUTINE) != 0;
}

HandlerCallContexts::~HandlerCallContexts() { Py_XDECREF(value_); }

nb::object HandlerCallContexts::context_for(const HandlerCall& call) {
    nb::object context = nb::steal(PyContext_CopyCurrent());
    if (!context.is_valid()) throw nb::python_error();
    PyObject* var = variable();
    if (value_ != nullptr && Py_REFCNT(value_) == 1) {
        // Held here alone: no context and no Python code sees it, so it may name this call now.
        *static_cast<HandlerCall*>(PyCapsule_GetPointer(value_, kCapsuleName)) = call;
    } else if (var != nullptr) {
        Py_XDECREF(value_);
        value_ = new_value(call);
    }
    if (var == nullptr || value_ == nullptr || PyContext_Enter(context.ptr()) != 0) {
        PyErr_Clear();
        return context;
    }
    PyObject* token = PyContextVar_Set(var, value_);
    if (PyContext_Exit(context.ptr()) != 0 || token == nullptr) PyErr_Clear();
    Py_XDECREF(token);
    return context;
}

}  // namespace bindings::python::runtime
