#pragma once

// An owning reference to a Python object that C++ code may hold and drop on any thread. Dropping it with
// the interpreter lock held releases the object at once; dropping it elsewhere queues the release, which
// runs the next time the bridge holds the lock (`release_deferred_references`). After the interpreter began
// finalising nothing is released any more (the objects are left to the process's end).

#include <utility>

#include <Python.h>
#include <nanobind/nanobind.h>

namespace bindings::python::bridge {

class PyRef {
public:
    PyRef() = default;
    // Takes a new reference; the interpreter lock must be held.
    explicit PyRef(nanobind::handle object) : object_(object.ptr()) { Py_XINCREF(object_); }
    static PyRef steal(PyObject* object) {
        PyRef ref;
        ref.object_ = object;
        return ref;
    }
    PyRef(PyRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    PyRef& operator=(PyRef&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    PyRef(const PyRef&) = delete;
    PyRef& operator=(const PyRef&) = delete;
    ~PyRef() { reset(); }

    // A second reference to the same object; the interpreter lock must be held.
    PyRef clone() const { return PyRef(nanobind::handle(object_)); }

    void reset() noexcept;

    PyObject* ptr() const noexcept { return object_; }
    nanobind::handle handle() const noexcept { return object_; }
    // A new nanobind reference; the interpreter lock must be held.
    nanobind::object object() const { return nanobind::borrow(object_); }
    explicit operator bool() const noexcept { return object_ != nullptr; }

private:
    PyObject* object_ = nullptr;
};

// Whether only the caller holds `object`: one reference and no weak reference. A value handed to Python before
// and so held again can be handed out anew as if it were new. Interpreter lock held.
inline bool held_alone(PyObject* object) {
    if (Py_REFCNT(object) != 1) return false;
    const Py_ssize_t offset = Py_TYPE(object)->tp_weaklistoffset;
    return offset <= 0 || *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(object) + offset) == nullptr;
}

// Releases the references dropped without the interpreter lock. Call with the lock held.
void release_deferred_references() noexcept;

}  // namespace bindings::python::bridge
