#include "bindings/python/bridge/py_ref.h"

#include <mutex>
#include <vector>

#include "bindings/python/bridge/python_gate.h"

namespace bindings::python::bridge {

namespace {

std::mutex deferred_mutex;
std::vector<PyObject*> deferred;

}  // namespace

void PyRef::reset() noexcept {
    PyObject* object = std::exchange(object_, nullptr);
    if (object == nullptr) return;
    if (!python_alive()) return;  // finalising: left to the process's end
    if (PyGILState_Check()) {
        Py_DECREF(object);
        return;
    }
    std::lock_guard lock(deferred_mutex);
    deferred.push_back(object);
}

void release_deferred_references() noexcept {
    std::vector<PyObject*> batch;
    {
        std::lock_guard lock(deferred_mutex);
        if (deferred.empty()) return;
        batch.swap(deferred);
    }
    for (PyObject* object : batch) Py_DECREF(object);
}

}  // namespace bindings::python::bridge
