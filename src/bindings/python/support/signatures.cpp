#include "bindings/python/support/signatures.h"

#include <array>
#include <cstddef>
#include <deque>
#include <mutex>
#include <stdexcept>

#include "bindings/python/support/errors.h"

namespace bindings::python::support {

namespace {

// "(self, symbol: kestrelon.models.Symbol, limit: float | None = None)" for stubs; untyped, as Python's text
// signatures write it, "($self, symbol, limit=None)".
std::string parameter_list(const Signature& signature, Receiver receiver, bool typed) {
    std::string out = "(";
    if (receiver == Receiver::Instance) out += typed ? "self" : "$self";
    for (std::size_t i = 0; i < signature.params.size(); ++i) {
        if (out.size() > 1) out += ", ";
        out += signature.params[i];
        const bool has_type = typed && i < signature.types.size() && !signature.types[i].empty();
        if (has_type) out += ": " + signature.types[i];
        if (i >= signature.required) out += has_type ? " = None" : "=None";
    }
    return out + ")";
}

// Built-in functions carry no data of their own beyond `self`, which would show in help() as the object the
// function is bound to; so each wrapper gets its own entry point, which finds its nanobind function by index.
constexpr std::size_t kEntries = 64;
std::array<PyObject*, kEntries> targets{};
std::size_t used_entries = 0;
std::deque<PyMethodDef> definitions;  // never moved: CPython keeps pointers to them

template <std::size_t I>
PyObject* pass_through(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    return PyObject_Vectorcall(targets[I], args, PyVectorcall_NARGS(nargs), kwnames);
}

template <std::size_t... I>
constexpr std::array<PyCFunction, kEntries> entry_points(std::index_sequence<I...>) {
    return {reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&pass_through<I>))...};
}

const std::array<PyCFunction, kEntries> kEntryPoints = entry_points(std::make_index_sequence<kEntries>());

nb::list& registry() {
    static nb::list* functions = new nb::list();  // kept to the process's end, like the classes
    return *functions;
}

}  // namespace

std::string stub_signature(const Signature& signature, Receiver receiver) {
    std::string out = "def " + method_name(signature) + parameter_list(signature, receiver, true);
    if (!signature.returns.empty()) out += " -> " + signature.returns;
    return out;
}

std::string method_name(const Signature& signature) {
    const auto dot = signature.function.rfind('.');
    return dot == std::string::npos ? signature.function : signature.function.substr(dot + 1);
}

const char* lasting_text(std::string text) {
    static std::mutex mutex;
    static std::deque<std::string> texts;
    std::lock_guard lock(mutex);
    return texts.emplace_back(std::move(text)).c_str();
}

void expose_signature(nb::handle type, const Signature& signature, Receiver receiver, const char* doc) {
    if (used_entries == kEntries) throw std::logic_error("too many functions with exposed signatures");
    const std::string name = method_name(signature);
    nb::object target = nb::getattr(type, name.c_str());
    const std::size_t entry = used_entries++;
    targets[entry] = target.inc_ref().ptr();
    // CPython reads the text signature from the head of the doc: "name(params)\n--\n\n" and the doc itself.
    PyMethodDef& definition = definitions.emplace_back();
    definition.ml_name = lasting_text(name);
    definition.ml_meth = kEntryPoints[entry];
    definition.ml_flags = METH_FASTCALL | METH_KEYWORDS;
    definition.ml_doc = lasting_text(name + parameter_list(signature, receiver, false) + "\n--\n\n" + doc);
    nb::object module_name = nb::getattr(type, "__module__");
    nb::object function = nb::steal(PyCFunction_NewEx(&definition, nullptr, module_name.ptr()));
    if (!function.is_valid()) throw nb::python_error();
    // A built-in function does not bind to instances; an instance method wrapper makes it a method.
    nb::object member = receiver == Receiver::Instance ? nb::steal(PyInstanceMethod_New(function.ptr())) : function;
    if (!member.is_valid()) throw nb::python_error();
    nb::setattr(type, name.c_str(), member);
    registry().append(nb::make_tuple(type, nb::str(name.c_str()), target));
}

void expose_constructor_signature(nb::handle type, const Signature& signature) {
    nb::module_ inspect = nb::module_::import_("inspect");
    nb::object parameter = inspect.attr("Parameter");
    nb::object kind = parameter.attr("POSITIONAL_OR_KEYWORD");
    nb::list parameters;
    for (std::size_t i = 0; i < signature.params.size(); ++i) {
        nb::str name(signature.params[i].c_str());
        parameters.append(i < signature.required ? parameter(name, kind)
                                                 : parameter(name, kind, nb::arg("default") = nb::none()));
    }
    nb::setattr(type, "__signature__", inspect.attr("Signature")(parameters));
}

nb::list native_functions() { return registry(); }

}  // namespace bindings::python::support
