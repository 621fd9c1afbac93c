#include "bindings/python/bridge/python_gate.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "platform/async/runtime.h"
#include "platform/process/fork.h"

namespace bindings::python::bridge {

namespace {

std::atomic<bool> gate_open{true};
std::mutex inside_mutex;
std::condition_variable inside_changed;
int inside = 0;   // threads between entering and leaving
int working = 0;  // Python threads inside a PythonWork
// This thread's share of the two counts: all that is left of them in a child this thread forks.
thread_local int inside_here = 0;
thread_local int working_here = 0;

// How long the exit waits for Python threads to leave their work in the bridge.
constexpr std::chrono::seconds kWorkWait{10};

void leave_work() noexcept {
    std::lock_guard lock(inside_mutex);
    --working_here;
    if (--working == 0) inside_changed.notify_all();
}

void leave_inside() noexcept {
    std::lock_guard lock(inside_mutex);
    --inside_here;
    if (--inside == 0) inside_changed.notify_all();
}

// In a forked child only the forking thread is still inside, or at work.
void count_only_the_forking_thread() noexcept {
    platform::process::renew(inside_mutex);
    new (&inside_changed) std::condition_variable();
    inside = inside_here;
    working = working_here;
}
[[maybe_unused]] const bool gate_fork_step = (platform::process::on_fork_child(&count_only_the_forking_thread), true);

// A pool thread keeps the thread state it first entered with for as long as it runs: letting
// the interpreter lock go would otherwise destroy that state each time (and with it the frame stack Python maps
// for it), so every wake-up of an event loop from a pool thread paid for building a fresh one. The extra
// `PyGILState_Ensure` held here keeps the state alive; the thread gives it back when it ends, unless the gate
// has closed by then (the interpreter then clears the states of ended threads itself).
struct ThreadStatePin {
    bool pinned = false;
    ~ThreadStatePin() {
        if (!pinned) return;
        {
            std::lock_guard lock(inside_mutex);
            if (!gate_open.load(std::memory_order_relaxed)) return;
            ++inside;
            ++inside_here;
        }
        const PyGILState_STATE state = PyGILState_Ensure();
        PyGILState_Release(PyGILState_LOCKED);  // the pin
        PyGILState_Release(state);              // the state is deleted here, with the lock released
        leave_inside();
    }
};

thread_local ThreadStatePin thread_state_pin;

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
        (void)inside_changed.wait_for(lock, kWorkWait, [] { return working == 0; });
        inside_changed.wait(lock, [] { return inside == 0; });
    }
    Py_END_ALLOW_THREADS;
}

PythonWork::PythonWork() noexcept {
    std::lock_guard lock(inside_mutex);
    if (!gate_open.load(std::memory_order_relaxed)) return;
    ++working;
    ++working_here;
    entered_ = true;
}

PythonWork::~PythonWork() {
    if (entered_) leave_work();
}

UnlockedPython::UnlockedPython() noexcept {
    if (work_) state_ = PyEval_SaveThread();
}

UnlockedPython::~UnlockedPython() {
    if (state_ != nullptr) PyEval_RestoreThread(state_);
}

PythonEntry::PythonEntry() noexcept {
    {
        std::lock_guard lock(inside_mutex);
        if (!gate_open.load(std::memory_order_relaxed)) return;
        ++inside;
        ++inside_here;
    }
    entered_ = true;
    // Only the pool's threads are pinned, and only with a state made here (Python's own threads own theirs).
    // They end in `shutdown()`, which runs with the interpreter lock released, so giving the state back at
    // their end cannot wait on a thread that joins them.
    const bool made_here = PyGILState_GetThisThreadState() == nullptr && platform::async::in_process_runtime_thread();
    state_ = PyGILState_Ensure();
    if (made_here && !thread_state_pin.pinned) {
        thread_state_pin.pinned = true;
        (void)PyGILState_Ensure();  // the thread's state now outlives this entry
    }
}

PythonEntry::~PythonEntry() {
    if (!entered_) return;
    PyGILState_Release(state_);
    leave_inside();
}

}  // namespace bindings::python::bridge
