// The extension module `kestrelon` and its submodules.
#include <nanobind/nanobind.h>

#include "bindings/python/models/models_module.h"
#include "bindings/python/models/testing_module.h"

namespace nb = nanobind;

namespace {

// Registers a submodule under its dotted name so `import kestrelon.<name>` finds it directly.
nb::module_ add_submodule(nb::module_& parent, const char* name, const char* doc) {
    nb::module_ child = parent.def_submodule(name, doc);
    nb::dict modules = nb::module_::import_("sys").attr("modules");
    modules[nb::str((std::string("kestrelon.") + name).c_str())] = child;
    return child;
}

}  // namespace

NB_MODULE(kestrelon, module) {
    module.doc() = "Algorithmic trading framework for cryptocurrency markets";
    nb::module_ models = add_submodule(module, "models", "Data-model classes: configurations, enumerations and records");
    bindings::python::models::init_models_module(models);
    bindings::python::models::add_testing_module(module);  // test-only constructors
    add_submodule(module, "runtime", "The strategy runtime");
    add_submodule(module, "trader", "Direct access to one exchange account");
}
