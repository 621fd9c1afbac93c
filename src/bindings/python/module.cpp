// The extension module `kestrelon`: the log bridge, the submodules `models`, `trader` and `runtime` (each also
// importable by its dotted name), and the orderly end of the asynchronous runtime before the interpreter
// finalises.
//
// The module is made once per process. A Ctrl-C while it is being made is held until it is whole and then delivered
// (the import raises KeyboardInterrupt), and a later import that makes it again (the module left sys.modules: an
// import interrupted just after it was made, or code that removed it) gives the same contents: its types, log bridge
// and exit hook exist once, and one half made, or made twice, could not be imported at all.
#include <algorithm>
#include <csignal>
#include <iterator>
#include <string>

#include <nanobind/nanobind.h>

#include "bindings/python/bridge/loop_mailbox.h"
#include "bindings/python/bridge/python_gate.h"
#include "bindings/python/bridge/python_helpers.h"
#include "bindings/python/bridge/testing_entries.h"
#include "bindings/python/log_bridge.h"
#include "bindings/python/models/models_module.h"
#include "bindings/python/models/testing_module.h"
#include "bindings/python/runtime/runtime_module.h"
#include "bindings/python/runtime/test_copy_trading_server.h"
#include "bindings/python/support/errors.h"
#include "bindings/python/support/signatures.h"
#include "bindings/python/trader/trader_module.h"
#include "platform/async/runtime.h"
#include "zqapi_management/client.h"
#include "zqapi_management/registry.h"

namespace nb = nanobind;

namespace {

constexpr const char* kSubmodules[] = {"models", "trader", "runtime"};

// The module the first initialisation made, kept for the process.
PyObject* made = nullptr;

// A SIGINT that comes while it is installed is noted instead of handled; its destructor puts the earlier handling back
// and raises a noted one again, so that it is handled as it would have been, once the module is whole (Python's
// handler raises KeyboardInterrupt from the next line of Python that runs).
volatile std::sig_atomic_t sigint_noted = 0;
extern "C" void note_sigint(int) { sigint_noted = 1; }

class SigintHeld {
public:
    SigintHeld() : previous_(PyOS_setsig(SIGINT, &note_sigint)) {}
    SigintHeld(const SigintHeld&) = delete;
    SigintHeld& operator=(const SigintHeld&) = delete;
    ~SigintHeld() {
        PyOS_setsig(SIGINT, previous_);
        if (sigint_noted != 0) {
            sigint_noted = 0;
            std::raise(SIGINT);
        }
    }
    // A SIGINT that came before, which Python has not handled yet, is held too; another handler's failure is raised.
    void hold_pending() {
        if (PyErr_CheckSignals() == 0) return;
        if (!PyErr_ExceptionMatches(PyExc_KeyboardInterrupt)) throw nb::python_error();
        PyErr_Clear();
        sigint_noted = 1;
    }

private:
    PyOS_sighandler_t previous_;
};

// Each submodule also under its dotted name, so that it can be imported directly.
void enter_submodules(nb::module_& module) {
    nb::object modules = nb::module_::import_("sys").attr("modules");
    if (!PyDict_Check(modules.ptr())) bindings::python::support::raise_type_error("sys.modules is not a dict");
    for (const char* name : kSubmodules) {
        modules[nb::str((std::string("kestrelon.") + name).c_str())] = module.attr(name);
    }
}

// A later initialisation: the contents of the module made first, but for what names this module object.
void fill_from_made(nb::module_& module) {
    static const char* const kOwn[] = {"__name__",    "__loader__", "__spec__",  "__file__",
                                       "__package__", "__path__",   "__cached__"};
    nb::dict into = nb::borrow<nb::dict>(PyModule_GetDict(module.ptr()));
    for (auto [key, value] : nb::borrow<nb::dict>(PyModule_GetDict(made))) {
        const bool own =
            std::any_of(std::begin(kOwn), std::end(kOwn), [&](const char* name) { return nb::str(name).equal(key); });
        if (!own) into[key] = value;
    }
    enter_submodules(module);
}

// Adds an empty submodule, built by `init`, under its name and to `__all__`.
template <class Init>
void add_submodule(nb::module_& parent, nb::list& all, const char* name, Init init) {
    nb::module_ child = parent.def_submodule(name, "");
    child.attr("__doc__") = "";
    init(child);
    all.append(name);
}

// Runs at interpreter exit, before finalisation: stops the asynchronous runtime (its threads may still be
// forwarding log events, so the interpreter lock is released meanwhile), ends the management client's use of
// gRPC while gRPC is still whole, emits the log events handed off and ends their forwarding, then closes the gate so
// that no thread touches Python from now on.
void shut_down_at_exit() {
    // A pool thread waiting for room in a mailbox would hold up the join.
    bindings::python::bridge::LoopMailbox::stop_waiting_for_exit();
    {
        nb::gil_scoped_release unlocked;
        platform::async::shutdown();
        zqapi_management::shutdown();
    }
    bindings::python::stop_log_forwarding();
    bindings::python::bridge::close_python_gate();
}

}  // namespace

NB_MODULE(kestrelon, module) {
    SigintHeld held;
    held.hold_pending();
    if (made != nullptr) {
        fill_from_made(module);
        return;
    }
    module.doc() = "The main module of kestrelon, the algorithmic trading framework, exposed to Python.";
    bindings::python::install_log_bridge();
    bindings::python::bridge::load_python_helpers();
    zqapi_management::register_message_types();

    nb::list all;
    add_submodule(module, all, "models", [](nb::module_& m) { bindings::python::models::init_models_module(m); });
    add_submodule(module, all, "trader", [](nb::module_& m) { bindings::python::trader::init_trader_module(m); });
    add_submodule(module, all, "runtime", [](nb::module_& m) { bindings::python::runtime::init_runtime_module(m); });
    module.attr("__all__") = all;

    enter_submodules(module);

    // For the stub generator: the nanobind functions under the signature wrappers (signatures.h).
    module.attr("_native_functions") = bindings::python::support::native_functions();

    // TEST-ONLY: the hidden `kestrelon._testing` submodule.
    bindings::python::models::add_testing_module(module);
    bindings::python::bridge::add_bridge_testing_entries(module.attr("_testing"));
    bindings::python::runtime::add_copy_trading_testing_entries(module.attr("_testing"));

    nb::module_::import_("atexit").attr("register")(nb::cpp_function(&shut_down_at_exit));
    made = nb::object(module).release().ptr();
}
