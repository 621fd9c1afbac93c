#pragma once

// Raising Python exceptions from binding code: set the exception, then throw `nb::python_error` so that
// nanobind hands it to the interpreter unchanged.

#include <string>

#include <Python.h>
#include <nanobind/nanobind.h>

namespace bindings::python::support {

[[noreturn]] inline void raise(PyObject* type, const std::string& message) {
    PyErr_SetString(type, message.c_str());
    throw nanobind::python_error();
}

[[noreturn]] inline void raise_type_error(const std::string& message) { raise(PyExc_TypeError, message); }
[[noreturn]] inline void raise_overflow_error(const std::string& message) { raise(PyExc_OverflowError, message); }
[[noreturn]] inline void raise_value_error(const std::string& message) { raise(PyExc_ValueError, message); }
// The system's own refusals are raised as the base class `Exception` itself.
[[noreturn]] inline void raise_exception(const std::string& message) { raise(PyExc_Exception, message); }

// Raises `Exception(message)` from `cause` (`raise Exception(message) from cause`): its `__cause__` is `cause`.
[[noreturn]] inline void raise_exception_from(const std::string& message, PyObject* cause) {
    PyObject* raised = PyObject_CallFunction(PyExc_Exception, "s", message.c_str());
    if (raised == nullptr) throw nanobind::python_error();
    PyException_SetCause(raised, Py_NewRef(cause));  // takes the reference; `__suppress_context__` becomes True
    PyErr_SetObject(PyExc_Exception, raised);
    Py_DECREF(raised);
    throw nanobind::python_error();
}

// Rethrows the Python error the interpreter has just set (after a failed C-API call).
[[noreturn]] inline void raise_current() { throw nanobind::python_error(); }

}  // namespace bindings::python::support
