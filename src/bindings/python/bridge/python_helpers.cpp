/*
 * Runs the embedded Python source once in a namespace dict of its own and keeps pointers to the
 * objects it defines, which the accessors at the end hand out. Loading has to come first, since
 * until then every accessor gives a null handle. The pointers are plain globals without a lock of
 * their own, so loading relies on the interpreter lock.
 */
#include "bindings/python/bridge/python_helpers.h"

#include "bindings/python/bridge/exit_deadline.h"
#include "bindings/python/bridge/handler_start.h"

namespace bindings::python::bridge {

// bridge_helpers.py, embedded by the build (cmake/EmbedText.cmake).
extern const char kBridgeHelpersSource[];

namespace nb = nanobind;

namespace {

PyObject* run_future = nullptr;
PyObject* start_run = nullptr;
PyObject* step = nullptr;
PyObject* drive = nullptr;
PyObject* replay = nullptr;
PyObject* outcome = nullptr;
PyObject* traceback = nullptr;
PyObject* watch_run_signals = nullptr;
PyObject* watch_wait = nullptr;
PyObject* trader_call_maker = nullptr;

// Kept for the rest of the process (never released, so nothing touches them during finalisation).
PyObject* keep(nb::dict& scope, const char* name) { return nb::object(scope[name]).release().ptr(); }

}  // namespace

void load_python_helpers() {
    // `drive` doubles as the loaded mark: a repeated call keeps the objects already handed out.
    if (drive != nullptr) return;
    nb::dict scope;
    scope["__name__"] = "kestrelon._bridge";
    scope["__builtins__"] = nb::module_::import_("builtins");
    nb::object code = nb::steal(Py_CompileString(kBridgeHelpersSource, "<kestrelon bridge>", Py_file_input));
    if (!code.is_valid()) throw nb::python_error();
    // One dict serves as globals and locals, as for a module, so the functions defined here find
    // each other when called.
    nb::object result = nb::steal(PyEval_EvalCode(code.ptr(), scope.ptr(), scope.ptr()));
    if (!result.is_valid()) throw nb::python_error();
    load_handler_start(scope.ptr());
    // Functions look up globals when called, so entries added after the source ran are still seen
    // by them. This one must precede the `keep` of "step" below.
    scope["step"] = nb::steal(step_function_object());
    scope["_arm_exit_deadline"] = nb::steal(arm_exit_deadline_function());
    // A name the source does not define raises here, not at its first use.
    run_future = keep(scope, "RunFuture");
    start_run = keep(scope, "start_run");
    step = keep(scope, "step");
    drive = keep(scope, "drive");
    replay = keep(scope, "replay");
    outcome = keep(scope, "outcome");
    traceback = keep(scope, "traceback_text");
    watch_run_signals = keep(scope, "watch_run_signals");
    watch_wait = keep(scope, "watch_wait");
    trader_call_maker = keep(scope, "trader_call");
}

// These handles own no reference; the globals above hold it.
nb::handle run_future_type() { return run_future; }
nb::handle start_run_function() { return start_run; }
nb::handle step_function() { return step; }
nb::handle drive_function() { return drive; }
nb::handle replay_function() { return replay; }
nb::handle outcome_function() { return outcome; }
nb::handle traceback_function() { return traceback; }
nb::handle watch_run_signals_function() { return watch_run_signals; }
nb::handle watch_wait_function() { return watch_wait; }
nb::handle trader_call_function() { return trader_call_maker; }

}  // namespace bindings::python::bridge
