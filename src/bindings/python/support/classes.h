#pragma once

// Building the Python classes of the data model on top of nanobind, with the conventions all of them share:
// the bare class name under the module name "builtins", no docstring, no subclassing, fields as read-write
// properties whose deletion raises AttributeError "can't delete attribute", a constructor that reads its
// arguments through its call's table (call.h) or none at all ("No constructor defined"), and the compact JSON
// text as repr().

#include <string>
#include <tuple>
#include <utility>

#include <nanobind/nanobind.h>
#include <nanobind/stl/string.h>

#include "bindings/python/support/args.h"
#include "bindings/python/support/call.h"
#include "bindings/python/support/errors.h"
#include "bindings/python/support/signatures.h"

namespace bindings::python::support {

namespace nb = nanobind;

// Sets the conventions every model class shares on a freshly created type.
void apply_class_conventions(nb::handle type);

// A property with the getter and setter given and a deleter that refuses; `doc` may be null.
void add_property(nb::handle type, const char* name, nb::object getter, nb::object setter, const char* doc);

// The stub text of a record constructor: "def __init__(self, base: str, quote: str) -> None".
const char* constructor_stub(const Signature& signature);
// The stub text of a class that Python code cannot construct: its instances come from the system.
inline constexpr const char* kNoConstructorStub = "def __init__(self, *args: object, **kwargs: object) -> None";

// Raises TypeError "No constructor defined".
[[noreturn]] void refuse_construction();

// The `__init__` of a class whose instances come from its static `connect`: reads the arguments through `call`
// (which lives as long as the process), then raises "call the 'connect' static method to initialise this class,
// the constructor is not meant to be used.".
template <class T>
void def_connect_only_init(nb::class_<T>& type, const Call<>& call) {
    type.def(
        "__init__",
        [&call](T*, nb::args args, nb::kwargs kwargs) {
            call.convert(args, kwargs);
            raise_exception(
                "call the 'connect' static method to initialise this class, the constructor is not meant to be used.");
        },
        nb::sig(kNoConstructorStub));
}

// "Failed to serialize <Class> into JSON: <error>", raised as `Exception`.
[[noreturn]] void raise_serialize_failure(std::string_view class_name, std::string_view error);

template <class T>
class RecordClass {
public:
    RecordClass(nb::handle scope, const char* name) : name_(name), class_(scope, name, nb::is_final()) {
        apply_class_conventions(class_);
    }

    // A field: `get(const T&) -> nb::object`, `set(T&, nb::handle)`; the stubs show it as `python_type`, its setter
    // as taking `set_type` where it takes other values than it gives (None).
    template <class Get, class Set>
    RecordClass& field(const char* name, Get get, Set set, const char* doc = nullptr,
                       const std::string& python_type = "object", const std::string& set_type = {}) {
        const std::string& taken = set_type.empty() ? python_type : set_type;
        nb::object getter =
            nb::cpp_function([get](const T& self) -> nb::object { return get(self); }, nb::is_method(),
                             nb::sig(lasting_text("def " + std::string(name) + "(self) -> " + python_type)));
        nb::object setter = nb::cpp_function(
            [set](T& self, nb::handle value) { set(self, value); }, nb::is_method(), nb::arg("value").none(),
            nb::sig(lasting_text("def " + std::string(name) + "(self, value: " + taken + ") -> None")));
        add_property(class_, name, getter, setter, doc);
        return *this;
    }

    // A field of a kind of kinds.h, read and written through the record member.
    template <class Kind, class M>
    RecordClass& field(const char* name, M T::*member, const char* doc = nullptr) {
        return field(
            name, [member](const T& self) { return Kind::to(self.*member); },
            [member](T& self, nb::handle value) { self.*member = Kind::from(value); }, doc, Kind::python_type());
    }

    // A constructor: reads its arguments through `call` (call.h), then `build(values...) -> T` of what was read.
    template <class... Kinds, class Build>
    RecordClass& constructor(Call<Kinds...> call, Build build) {
        expose_constructor_signature(class_, call.signature());
        const char* stub = constructor_stub(call.signature());
        class_.def(
            "__init__",
            [call = std::move(call), build](T* self, nb::args args, nb::kwargs kwargs) {
                new (self) T(std::apply(build, call.convert(args, kwargs)));
            },
            nb::sig(stub));
        return *this;
    }

    RecordClass& no_constructor() {
        class_.def(
            "__init__", [](T*, nb::args, nb::kwargs) { refuse_construction(); }, nb::sig(kNoConstructorStub));
        return *this;
    }

    // repr() and str(): `text(const T&) -> std::expected<std::string, std::string>`.
    template <class Text>
    RecordClass& json_text(Text text) {
        class_.def("__repr__", [name = name_, text](const T& self) -> std::string {
            auto result = text(self);
            if (!result) raise_serialize_failure(name, result.error());
            return std::move(*result);
        });
        return *this;
    }

    nb::class_<T>& type() { return class_; }

private:
    std::string name_;
    nb::class_<T> class_;
};

}  // namespace bindings::python::support
