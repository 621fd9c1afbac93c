#pragma once

// The Python enumeration classes: a class per enumeration holding one constant per value. An instance
// wraps one constant; int() gives its position, `==` compares with integers (through __index__) and
// instances of the same class, repr() and str() give its JSON text, and only `Interval` is hashable.

#include <nanobind/nanobind.h>

#include "bindings/python/models/enums.h"
#include "bindings/python/support/convert.h"

namespace bindings::python::models {

namespace nb = nanobind;

// The object behind an enumeration instance.
template <class E>
struct EnumBox {
    E value;
};

template <class E>
constexpr const char* enum_class_name() {
    return platform::json::Describe<E>::description.name.data();
}

// A new Python instance of the enumeration (equal to, but not the same object as, the class constant).
template <class E>
nb::object enum_to_python(E value) {
    return nb::cast(EnumBox<E>{value});
}

// The constant of an instance of exactly this enumeration class; anything else raises TypeError.
template <class E>
E enum_from_python(nb::handle value) {
    return support::to_instance<EnumBox<E>>(value, enum_class_name<E>()).value;
}

// Creates the twelve enumeration classes in `scope`, in the module's registration order.
void register_enum_classes(nb::module_& scope);

// SipHash-1-3 with both keys zero over the eight little-endian bytes of `value` (the `Interval` hash).
std::uint64_t siphash13_zero_key(std::int64_t value);

}  // namespace bindings::python::models
