/*
 * Holds the parts of class building that do not depend on the record type, so the templates of the
 * header can share them.
 */
#include "bindings/python/support/classes.h"

namespace bindings::python::support {

void apply_class_conventions(nb::handle type) {
    nb::setattr(type, "__module__", nb::str("builtins"));
    nb::setattr(type, "__doc__", nb::none());
}

void add_property(nb::handle type, const char* name, nb::object getter, nb::object setter, const char* doc) {
    nb::object property = nb::module_::import_("builtins").attr("property");
    // A property without a deleter would refuse deletion in Python's own words; this one fixes the
    // text.
    nb::object deleter = nb::cpp_function([](nb::handle) { raise(PyExc_AttributeError, "can't delete attribute"); });
    nb::object prop = property(getter, setter, deleter, doc != nullptr ? nb::object(nb::str(doc)) : nb::none());
    // Without its own text a property would show the getter's signature.
    if (doc == nullptr) nb::setattr(prop, "__doc__", nb::none());
    nb::setattr(type, name, prop);
}

const char* constructor_stub(const Signature& signature) {
    // Works on a copy: the call's own signature keeps the function name that its argument errors
    // print.
    Signature init = signature;
    init.function = "__init__";
    init.returns = "None";
    return lasting_text(stub_signature(init, Receiver::Instance));
}

// Serves as the whole body of `__init__` for records that `no_constructor` marks.
void refuse_construction() { raise_type_error("No constructor defined"); }

void raise_serialize_failure(std::string_view class_name, std::string_view error) {
    raise_exception("Failed to serialize " + std::string(class_name) + " into JSON: " + std::string(error));
}

}  // namespace bindings::python::support
