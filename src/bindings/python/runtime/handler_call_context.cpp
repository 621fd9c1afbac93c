#include "bindings/python/runtime/handler_call_context.h"

namespace bindings::python::runtime {

namespace {

using kestrelon::runtime::HandlerCall;

constexpr const char* kCapsuleName = "kestrelon.handler_call";

// The variable, made on first use and kept for the process.
PyObject* variable() {
    static PyObject* const made = PyContextVar_New("kestrelon_handler_call", nullptr);
    return made;
}

void free_call(PyObject* capsule) { delete static_cast<HandlerCall*>(PyCapsule_GetPointer(capsule, kCapsuleName)); }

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
    auto* held = new HandlerCall(call);
    PyObject* capsule = var != nullptr ? PyCapsule_New(held, kCapsuleName, &free_call) : nullptr;
    if (capsule == nullptr) delete held;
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

}  // namespace bindings::python::runtime
