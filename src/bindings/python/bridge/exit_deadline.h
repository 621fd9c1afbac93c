#pragma once

// The end of a process told to end twice: after a second SIGTERM the process unwinds (SystemExit(143) where it
// stands: `finally:` blocks, `atexit` handlers), but a write that blocks for good (stdout or stderr a pipe nobody
// reads) would keep it alive, its own code and the module's log lines alike. So the second SIGTERM also sets a
// deadline: a process still alive `kExitDeadlineSeconds` later ends at once with status 143, without unwinding
// further.

#include <Python.h>

namespace bindings::python::bridge {

inline constexpr int kExitDeadlineSeconds = 5;

// `_arm_exit_deadline()` for the helpers in Python (python_helpers.cpp installs it): sets the deadline once (later
// calls keep the first). Never raises: a deadline that cannot be set (no thread to be had) is left out.
PyObject* arm_exit_deadline_function();

}  // namespace bindings::python::bridge
