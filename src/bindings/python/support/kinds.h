#pragma once

// Kinds of value: how one kind of record field or argument is handed to Python (`to`) and read from it (`from`).
// A record class names a kind per field (`RecordClass::field<Kind>`) and a call one per parameter (call.h); the
// conversions are those of convert.h, so every class and call refuses and reports a wrong value in the same words.
// `python_type()` is the type the stubs show for the field or parameter.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nanobind/nanobind.h>

#include "bindings/python/support/convert.h"

namespace bindings::python::support {

namespace nb = nanobind;

struct F64 {
    using type = double;
    static std::string python_type() { return "float"; }
    static nb::object to(double value) { return nb::float_(value); }
    static double from(nb::handle value) { return to_f64(value); }
};

struct U64 {
    using type = std::uint64_t;
    static std::string python_type() { return "int"; }
    static nb::object to(std::uint64_t value) { return nb::steal(PyLong_FromUnsignedLongLong(value)); }
    static std::uint64_t from(nb::handle value) { return to_u64(value); }
};

struct U16 {
    using type = std::uint16_t;
    static std::string python_type() { return "int"; }
    static nb::object to(std::uint16_t value) { return nb::int_(value); }
    static std::uint16_t from(nb::handle value) { return to_u16(value); }
};

struct Bool {
    using type = bool;
    static std::string python_type() { return "bool"; }
    static nb::object to(bool value) { return nb::bool_(value); }
    static bool from(nb::handle value) { return to_bool(value); }
};

struct Text {
    using type = std::string;
    static std::string python_type() { return "str"; }
    static nb::object to(const std::string& value) { return nb::str(value.data(), value.size()); }
    static std::string from(nb::handle value) { return to_text(value); }
};

struct Time {
    using type = models::UtcTime;
    static std::string python_type() { return "datetime.datetime"; }
    static nb::object to(const models::UtcTime& value) { return from_utc_time(value); }
    static models::UtcTime from(nb::handle value) { return to_utc_time(value); }
};

struct TextMap {
    using type = std::map<std::string, std::string>;
    static std::string python_type() { return "dict[str, str]"; }
    static nb::object to(const type& value) { return from_text_map(value); }
    static type from(nb::handle value) { return to_text_map(value); }
};

struct TextList {
    using type = std::vector<std::string>;
    static std::string python_type() { return "list[str]"; }
    static nb::object to(const type& value) { return from_text_list(value); }
    static type from(nb::handle value) { return to_text_list(value); }
};

// A value of kind K or None (none), also where a parameter of this kind is left out.
template <class K>
struct Optional {
    using type = std::optional<typename K::type>;
    static constexpr bool omissible = true;
    static std::string python_type() { return K::python_type() + " | None"; }
    static nb::object to(const type& value) { return value ? K::to(*value) : nb::none(); }
    static type from(nb::handle value) {
        if (value.is_none()) return std::nullopt;
        return K::from(value);
    }
};

}  // namespace bindings::python::support
