#include "bindings/python/bridge/python_gate.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace bindings::python::bridge {

namespace {

std::atomic<bool> gate_open{true};
std::mutex inside_mutex;
std::condition_variable inside_changed;
int inside = 0;  // threads between entering and leaving

}  // namespace

bool python_alive() noexcept { return gate_open.load(std::memory_order_acquire); }

void close_python_gate() noexcept {
    {
        std::lock_guard lock(inside_mutex);
        gate_open.store(false, std::memory_order_release);
    }
    // Threads inside may be waiting for the interpreter lock this thread holds.
    Py_BEGIN_ALLOW_THREADS;
    {
        std::unique_lock lock(inside_mutex);
        inside_changed.wait(lock, [] { return inside == 0; });
    }
    Py_END_ALLOW_THREADS;
}

PythonEntry::PythonEntry() noexcept {
    {
        std::lock_guard lock(inside_mutex);
        if (!gate_open.load(std::memory_order_relaxed)) return;
        ++inside;
    }
    entered_ = true;
    state_ = PyGILState_Ensure();
}

PythonEntry::~PythonEntry() {
    if (!entered_) return;
    PyGILState_Release(state_);
    std::lock_guard lock(inside_mutex);
    if (--inside == 0) inside_changed.notify_all();
}

}  // namespace bindings::python::bridge
