#include "bindings/python/bridge/py_ref.h"

#include <mutex>
#include <new>
#include <vector>

#include "bindings/python/bridge/python_gate.h"
#include "platform/process/fork.h"

namespace bindings::python::bridge {

namespace {

std::mutex deferred_mutex;
std::vector<PyObject*> deferred;

// A thread of a forked child's parent may have been adding to the list at the fork: the child starts a list of its
// own (what the parent's threads let go of stays referenced there).
void forget_parent_deferred() noexcept {
    platform::process::renew(deferred_mutex);
    new (&deferred) std::vector<PyObject*>();
}
[[maybe_unused]] const bool deferred_fork_step = (platform::process::on_fork_child(&forget_parent_deferred), true);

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
