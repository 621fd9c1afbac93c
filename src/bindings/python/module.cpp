// The extension module `kestrelon`: the log bridge, the submodules `models`, `trader` and `runtime` (each also
// importable by its dotted name), and the orderly end of the asynchronous runtime before the interpreter
// finalises.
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
    module.doc() = "The main module of kestrelon, the algorithmic trading framework, exposed to Python.";
    bindings::python::install_log_bridge();
    bindings::python::bridge::load_python_helpers();
    zqapi_management::register_message_types();

    nb::list all;
    add_submodule(module, all, "models", [](nb::module_& m) { bindings::python::models::init_models_module(m); });
    add_submodule(module, all, "trader", [](nb::module_& m) { bindings::python::trader::init_trader_module(m); });
    add_submodule(module, all, "runtime", [](nb::module_& m) { bindings::python::runtime::init_runtime_module(m); });
    module.attr("__all__") = all;

    nb::object modules = nb::module_::import_("sys").attr("modules");
    if (!PyDict_Check(modules.ptr())) bindings::python::support::raise_type_error("sys.modules is not a dict");
    for (const char* name : {"models", "trader", "runtime"}) {
        modules[nb::str((std::string("kestrelon.") + name).c_str())] = module.attr(name);
    }

    // For the stub generator: the nanobind functions under the signature wrappers (signatures.h).
    module.attr("_native_functions") = bindings::python::support::native_functions();

    // TEST-ONLY: the hidden `kestrelon._testing` submodule.
    bindings::python::models::add_testing_module(module);
    bindings::python::bridge::add_bridge_testing_entries(module.attr("_testing"));
    bindings::python::runtime::add_copy_trading_testing_entries(module.attr("_testing"));

    nb::module_::import_("atexit").attr("register")(nb::cpp_function(&shut_down_at_exit));
}
