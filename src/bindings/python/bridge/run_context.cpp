#include "bindings/python/bridge/run_context.h"

#include <Python.h>

namespace bindings::python::bridge {

namespace {

// An entered context, exited when let go.
struct Entered {
    PyObject* context;
    explicit Entered(PyObject* entered) : context(entered) {}
    Entered(const Entered&) = delete;
    Entered& operator=(const Entered&) = delete;
    ~Entered() {
        if (PyContext_Exit(context) != 0) PyErr_Clear();
        Py_DECREF(context);
    }
};

// Enters `context` (its reference taken); nullptr, the error cleared, when it is null or cannot be entered.
std::shared_ptr<void> enter(PyObject* context) {
    if (context == nullptr) {
        PyErr_Clear();
        return nullptr;
    }
    if (PyContext_Enter(context) != 0) {
        PyErr_Clear();
        Py_DECREF(context);
        return nullptr;
    }
    return std::make_shared<Entered>(context);
}

}  // namespace

std::shared_ptr<PyRef> copy_current_context() {
    PyObject* copy = PyContext_CopyCurrent();
    if (copy == nullptr) {
        PyErr_Clear();
        return nullptr;
    }
    return std::make_shared<PyRef>(PyRef::steal(copy));
}

std::shared_ptr<void> enter_copy_of(const std::shared_ptr<PyRef>& context) {
    if (!context || !*context) return nullptr;
    // A copy, so that work of one run nested in another's (or its own) never enters an entered context.
    return enter(PyContext_Copy(context->ptr()));
}

std::shared_ptr<void> enter_no_task_context() { return enter(PyContext_New()); }

}  // namespace bindings::python::bridge
