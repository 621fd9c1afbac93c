/*
 * Builds one final Python class per enumeration from its JSON description: register_enum installs
 * the methods, then stores a boxed instance of each listed variant as a class attribute. Both
 * comparison operators share compare, which tries the other operand as an index integer before
 * trying it as a box of the same enumeration. Where hashing is enabled, siphash13_zero_key digests
 * the constant's position.
 */
#include "bindings/python/models/enum_classes.h"

#include <cstring>

#include "bindings/python/support/classes.h"

#include <nanobind/stl/string.h>

namespace bindings::python::models {

namespace {

// The integer another operand reads as through __index__, or nothing (then the comparison is not ours).
std::optional<std::int64_t> index_value(nb::handle other) {
    // A float such as 1.0 has no __index__ and yields nothing, while True reads as 1.
    if (!PyIndex_Check(other.ptr())) return std::nullopt;
    PyObject* index = PyNumber_Index(other.ptr());
    if (index == nullptr) {
        // A pending exception must not survive, because compare goes on to return a normal result
        // and Python rejects a result delivered with an error set.
        PyErr_Clear();
        return std::nullopt;
    }
    int overflow = 0;
    long long value = PyLong_AsLongLongAndOverflow(index, &overflow);
    // PyNumber_Index returned a new reference, released here before either exit.
    Py_DECREF(index);
    // An integer such as 2**63 sets overflow without raising. A plain -1 is a valid value, so only
    // a pending exception marks it as a failure.
    if (overflow != 0 || (value == -1 && PyErr_Occurred())) {
        PyErr_Clear();
        return std::nullopt;
    }
    return value;
}

template <class E>
nb::object compare(const EnumBox<E>& self, nb::handle other, bool equal) {
    const auto own = static_cast<std::int64_t>(self.value);
    std::optional<std::int64_t> theirs = index_value(other);
    if (!theirs) {
        EnumBox<E>* box = nullptr;
        if (nb::try_cast<EnumBox<E>*>(other, box) && box != nullptr) theirs = static_cast<std::int64_t>(box->value);
    }
    if (!theirs) return nb::borrow(Py_NotImplemented);
    // For `!=`, position 1 against 1 gives (true == false), so False; against 2 it gives True.
    return nb::bool_((own == *theirs) == equal);
}

template <class E>
void register_enum(nb::module_& scope, bool hashable) {
    using Box = EnumBox<E>;
    nb::class_<Box> type(scope, enum_class_name<E>(), nb::is_final());
    support::apply_class_conventions(type);
    type.def(
        "__init__", [](Box*, nb::args, nb::kwargs) { support::refuse_construction(); },
        nb::sig(support::kNoConstructorStub));
    type.def("__int__", [](const Box& self) { return static_cast<std::int64_t>(self.value); });
    // A comparison answers NotImplemented for an operand it does not know, which Python turns into a bool: the
    // stubs say bool, as object's do.
    type.def(
        "__eq__", [](const Box& self, nb::handle other) { return compare(self, other, true); }, nb::arg("other").none(),
        nb::sig("def __eq__(self, other: object, /) -> bool"));
    type.def(
        "__ne__", [](const Box& self, nb::handle other) { return compare(self, other, false); },
        nb::arg("other").none(), nb::sig("def __ne__(self, other: object, /) -> bool"));
    type.def("__repr__", [](const Box& self) { return platform::json::to_string(self.value); });
    type.def("__str__", [](const Box& self) { return platform::json::to_string(self.value); });
    if (hashable) {
        type.def("__hash__", [](const Box& self) {
            auto digest = static_cast<std::int64_t>(siphash13_zero_key(static_cast<std::int64_t>(self.value)));
            return digest == -1 ? std::int64_t{-2} : digest;
        });
    } else {
        // Without this the class would keep the identity hash inherited from object, and two equal
        // instances could hash differently. With None, hash() raises TypeError.
        nb::setattr(type, "__hash__", nb::none());
    }
    // Runs after the class exists, since nb::cast can only wrap a Box whose type is already bound.
    for (const auto& variant : platform::json::Describe<E>::description.variants) {
        nb::setattr(type, std::string(variant.name).c_str(), nb::cast(Box{variant.value}));
    }
}

// `b` must lie in 1 to 63, because a shift by 64 is undefined; sip_round passes 13 to 32.
std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
}

}  // namespace

std::uint64_t siphash13_zero_key(std::int64_t value) {
    std::uint64_t v0 = 0x736f6d6570736575ULL, v1 = 0x646f72616e646f6dULL;
    std::uint64_t v2 = 0x6c7967656e657261ULL, v3 = 0x7465646279746573ULL;
    // One full eight-byte block (the value, little-endian), then the final block holding only the length.
    const auto m = static_cast<std::uint64_t>(value);
    v3 ^= m;
    sip_round(v0, v1, v2, v3);
    v0 ^= m;
    // The length 8 sits in the top byte, giving 0x0800000000000000.
    const std::uint64_t last = std::uint64_t{8} << 56;
    v3 ^= last;
    sip_round(v0, v1, v2, v3);
    v0 ^= last;
    v2 ^= 0xff;
    sip_round(v0, v1, v2, v3);
    sip_round(v0, v1, v2, v3);
    sip_round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

void register_enum_classes(nb::module_& scope) {
    register_enum<Exchange>(scope, false);
    register_enum<Environment>(scope, false);
    register_enum<OrderSide>(scope, false);
    register_enum<OrderType>(scope, false);
    register_enum<OrderStatus>(scope, false);
    register_enum<TimeInForce>(scope, false);
    register_enum<PositionSide>(scope, false);
    register_enum<PositionMargin>(scope, false);
    register_enum<Interval>(scope, true);
    register_enum<Direction>(scope, false);
    register_enum<RuntimeMode>(scope, false);
    register_enum<OrderSizeUnit>(scope, false);
}

}  // namespace bindings::python::models
