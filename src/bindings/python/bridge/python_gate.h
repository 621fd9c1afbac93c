#pragma once

// The gate every thread of the system passes before it touches Python from outside the interpreter's own
// threads (log forwarding, waking an event loop, releasing references). The module's atexit hook closes it
// before the interpreter finalises: from then on nothing enters, and the hook waits (with the interpreter lock
// released) until the threads already inside have left. Once closed it stays closed.
//
//     if (PythonEntry entry; entry) {   // holds the interpreter lock while alive
//         ...Python calls...
//     }

#include <Python.h>

namespace bindings::python::bridge {

// True until the gate is closed.
bool python_alive() noexcept;

// Closes the gate and waits for the threads inside to leave and for Python threads to end their `PythonWork`
// (at most `kWorkWait`: strategy code that never returns must not hold up the exit). Called with the
// interpreter lock held (the atexit hook); releases it while waiting.
void close_python_gate() noexcept;

// Work that a Python thread does inside C++ frames of the bridge while it may give up the interpreter lock:
// stretches that run strategy code (the backtest replay, a loop's batch of queued items) and short waits with
// the lock released. Once the interpreter finalises, Python ends a thread that asks for the lock by unwinding
// its stack; through these frames that would run C++ destructors without the lock and crash the process. So
// the atexit hook, after closing the gate, waits until such work has ended (its owners stop at their next
// step when `python_alive()` turns false), and no work starts once the gate is closed.
class PythonWork {
public:
    PythonWork() noexcept;
    ~PythonWork();
    PythonWork(const PythonWork&) = delete;
    PythonWork& operator=(const PythonWork&) = delete;

    // False when the gate was closed already: the work must not start.
    explicit operator bool() const noexcept { return entered_; }

private:
    bool entered_ = false;
};

// Releases the interpreter lock for a short wait on a Python thread (the lock must be held), as
// `nb::gil_scoped_release` does, but as `PythonWork`: once the gate is closed it keeps the lock instead (no
// thread of the bridge takes it any more, and taking it back after finalisation began would end the thread).
class UnlockedPython {
public:
    UnlockedPython() noexcept;
    ~UnlockedPython();
    UnlockedPython(const UnlockedPython&) = delete;
    UnlockedPython& operator=(const UnlockedPython&) = delete;

private:
    PythonWork work_;
    PyThreadState* state_ = nullptr;
};

// Enters the gate and takes the interpreter lock (re-entrant: a thread that holds it already may enter).
// Converts to false when the gate is closed; then nothing was taken.
class PythonEntry {
public:
    PythonEntry() noexcept;
    ~PythonEntry();
    PythonEntry(const PythonEntry&) = delete;
    PythonEntry& operator=(const PythonEntry&) = delete;

    explicit operator bool() const noexcept { return entered_; }

private:
    bool entered_ = false;
    PyGILState_STATE state_{};
};

}  // namespace bindings::python::bridge
