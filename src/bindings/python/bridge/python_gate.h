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

// Closes the gate and waits for the threads inside to leave. Called with the interpreter lock held (the
// atexit hook); releases it while waiting.
void close_python_gate() noexcept;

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
