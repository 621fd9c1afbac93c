#pragma once

// Field kinds of the model classes on top of the basic ones: enumeration constants and nested records.

#include <string>

#include "bindings/python/models/enum_classes.h"
#include "bindings/python/support/kinds.h"
#include "platform/json/json.h"

namespace bindings::python::models {

using support::Bool;
using support::F64;
using support::Optional;
using support::Text;
using support::TextList;
using support::TextMap;
using support::Time;
using support::U16;
using support::U64;

template <class E>
struct Enum {
    using type = E;
    static std::string python_type() { return std::string("kestrelon.models.") + enum_class_name<E>(); }
    static nb::object to(E value) { return enum_to_python(value); }
    static E from(nb::handle value) { return enum_from_python<E>(value); }
};

// The Python class name of a record: the name of its description.
template <class R>
std::string record_class_name() {
    return std::string(platform::json::Describe<R>::description.name);
}

template <class R>
struct Nested {
    using type = R;
    static std::string python_type() { return "kestrelon.models." + record_class_name<R>(); }
    static nb::object to(const R& value) { return nb::cast(R(value)); }
    static R from(nb::handle value) { return support::to_instance<R>(value, record_class_name<R>()); }
};

// The JSON text of a record for repr().
template <class R>
std::expected<std::string, std::string> record_json(const R& value) {
    return json_text_or_failure(value);
}

}  // namespace bindings::python::models
