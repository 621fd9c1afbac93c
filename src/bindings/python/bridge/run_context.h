#pragma once

// The context of the code that starts a run: the task awaiting `Runtime.connect` or `start()`. The loop's thread
// does a run's work (starting its handlers, driving its replay) in wake-ups whose own context is whatever the loop
// registered them with, the first run's in a process. So each piece of a run's work runs in a copy of the run's
// context instead: the handlers' tasks are made in it, and what they print and log, and the module's lines logged
// on the loop's thread meanwhile, see the context variables of the task that started the run (a notebook's cell,
// say), whatever ran on the loop before.
//
// Interpreter lock held.

#include <memory>

#include "bindings/python/bridge/py_ref.h"

namespace bindings::python::bridge {

// A copy of the current context; nullptr (the error cleared) when it cannot be made.
std::shared_ptr<PyRef> copy_current_context();

// Enters a fresh copy of `context` until the value is let go (with the lock held); nothing when `context` is
// nullptr or entering fails (the error cleared): the work then runs in the current context, as before.
std::shared_ptr<void> enter_copy_of(const std::shared_ptr<PyRef>& context);

// Enters a new empty context, no task's, until the value is let go (with the lock held): for the module's lines that
// belong to no run, which a kernel then shows under the cell running at that moment (ipykernel reads the cell from a
// context variable, and from what is running when the context has none). Nothing when it cannot be made (the error
// cleared).
std::shared_ptr<void> enter_no_task_context();

}  // namespace bindings::python::bridge
