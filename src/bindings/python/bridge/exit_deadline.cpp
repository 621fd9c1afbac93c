/*
 * Arming starts a detached thread that sleeps through the deadline and then ends the process,
 * while the caller returns to Python at once. That thread makes no Python call, so a blocked
 * holder of the interpreter lock cannot delay it.
 */
#include "bindings/python/bridge/exit_deadline.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "platform/process/signals.h"

namespace bindings::python::bridge {

namespace {

std::atomic<bool> armed{false};

void* end_at_deadline(void*) {
    struct timespec left {
        kExitDeadlineSeconds, 0
    };
    // A signal that interrupts the sleep leaves the remainder in `left`: after 2 of 5 seconds, 3
    // more follow.
    while (::nanosleep(&left, &left) != 0) {}
    ::_exit(143);  // 128 + SIGTERM, as the unwinding would have ended
}

PyObject* arm(PyObject*, PyObject*) {
    // The exchange lets one caller through; a failure below clears the flag, so a later call can
    // try again.
    if (!armed.exchange(true)) {
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) == 0) {
            (void)pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
            (void)pthread_attr_setstacksize(&attributes, 64 * 1024);
            pthread_t thread{};
            const platform::process::SignalsLeftToCaller blocked;  // the signals stay Python's
            if (pthread_create(&thread, &attributes, &end_at_deadline, nullptr) != 0) armed.store(false);
            (void)pthread_attr_destroy(&attributes);
        } else {
            armed.store(false);
        }
    }
    Py_RETURN_NONE;
}

PyMethodDef arm_definition{"_arm_exit_deadline", &arm, METH_NOARGS,
                           "Ends the process with status 143 a few seconds from now, unless it has ended by then."};

}  // namespace

PyObject* arm_exit_deadline_function() { return PyCFunction_New(&arm_definition, nullptr); }

}  // namespace bindings::python::bridge
