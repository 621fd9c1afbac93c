#pragma once

// Conversions between Python objects and record field values, one per field kind, with the refusals the
// system shows: "'int' object cannot be converted to 'PyString'", "Not datetime.timezone.utc", the
// interpreter's own float and integer errors. Every failure is raised as a Python exception.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nanobind/nanobind.h>

#include "bindings/python/models/utc_time.h"
#include "bindings/python/support/errors.h"

namespace bindings::python::support {

namespace nb = nanobind;

// The type name of an object, as Python's own messages show it.
std::string python_type_name(nb::handle value);

// "'<type>' object cannot be converted to '<expected>'"
[[noreturn]] void raise_cannot_convert(nb::handle value, std::string_view expected);

// ---- Python to field -----------------------------------------------------------------------------------
double to_f64(nb::handle value);                // float, int, bool, __float__ or __index__
std::uint64_t to_u64(nb::handle value);         // through __index__; a float is refused
std::uint16_t to_u16(nb::handle value);         // through __index__; "out of range integral type conversion attempted"
bool to_bool(nb::handle value);                 // True or False only
std::string to_text(nb::handle value);          // a str (or subclass) only
models::UtcTime to_utc_time(nb::handle value);  // an aware datetime in UTC only
nb::handle expect_datetime(nb::handle value);   // any datetime (its zone is checked by to_utc_time)
// A datetime given for the setting `name`, in UTC only: a naive one or one in another zone is refused with a
// TypeError that names the setting, keeps "Not datetime.timezone.utc" and says how to give the UTC time.
models::UtcTime to_utc_setting(nb::handle value, std::string_view name);
std::map<std::string, std::string> to_text_map(nb::handle value);  // a dict of str to str
std::vector<std::string> to_text_list(nb::handle value);           // a sequence of str that is not a str

// An instance of the bound class `T` (a record or enumeration wrapper), copied out.
template <class T>
T to_instance(nb::handle value, std::string_view class_name) {
    T* pointer = nullptr;
    if (!nb::try_cast<T*>(value, pointer) || pointer == nullptr) raise_cannot_convert(value, class_name);
    return *pointer;
}

// None for None, else the conversion.
template <class F>
auto to_optional(nb::handle value, F&& convert) -> std::optional<decltype(convert(value))> {
    if (value.is_none()) return std::nullopt;
    return convert(value);
}

// ---- field to Python -----------------------------------------------------------------------------------
nb::object from_utc_time(const models::UtcTime& time);  // aware datetime in UTC, microseconds
nb::object from_text_map(const std::map<std::string, std::string>& map);
nb::object from_text_list(const std::vector<std::string>& list);

template <class T, class F>
nb::object from_optional(const std::optional<T>& value, F&& convert) {
    if (!value) return nb::none();
    return nb::object(convert(*value));
}

}  // namespace bindings::python::support
