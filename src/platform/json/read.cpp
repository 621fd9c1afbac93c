/*
 * Holds the non-template part of reading: the errors and expectation texts shared by the reader
 * templates, and lookups in the parsed tree. Errors are anchored to a value and a side of it, and
 * from_document later resolves that to a line and column. A lookup that finds nothing returns an
 * empty ValueRef instead of failing.
 */
#include "platform/json/read.h"

#include "platform/json/enumeration.h"
#include "platform/json/record.h"
#include "platform/json/syntax.h"
#include "platform/json/variant.h"

namespace platform::json::detail {

Error type_error(const ValueRef& value, std::string_view expected) {
    const bool container = value.is_array() || value.is_object();
    return Error::invalid_type(Unexpected::of(value), expected)
        .anchor(Error::Anchor::at, value, container ? Error::Point::begin : Error::Point::end);
}

Error value_error(const ValueRef& value, const Unexpected& found, std::string_view expected) {
    return Error::invalid_value(found, expected).anchor(Error::Anchor::at, value, Error::Point::end);
}

// For [1,2,3] read as a pair, extra is the 3 and the position is just before it.
Error trailing_element(const ValueRef& extra) {
    return Error("trailing characters").anchor(Error::Anchor::peek, extra, Error::Point::begin);
}

std::string tuple_expecting(std::size_t size) { return "a tuple of size " + std::to_string(size); }

std::string struct_expecting(std::string_view name) {
    std::string out("struct ");
    out.append(name);
    return out;
}

std::string with_elements(std::string_view expecting, std::size_t count) {
    std::string out(expecting);
    out.append(" with ");
    out.append(std::to_string(count));
    out.append(count == 1 ? " element" : " elements");
    return out;
}

Error enum_kind_error(const ValueRef& value) {
    return Error("expected value").anchor(Error::Anchor::peek, value, Error::Point::begin);
}

Error enum_extra_member_error(const ValueRef& first_member) {
    return Error("expected value").anchor(Error::Anchor::after_gap, first_member, Error::Point::end);
}

std::string variant_expecting(std::string_view kind, std::string_view enum_name, std::string_view alternative) {
    std::string out(kind);
    out.push_back(' ');
    out.append(enum_name);
    out.append("::");
    out.append(alternative);
    return out;
}

Error variant_kind_error(const ValueRef& value, std::string_view enum_name) {
    (void)enum_name;
    return enum_kind_error(value);
}

// Placed at the object's end, because only there is it certain that the tag is absent.
Error missing_tag_error(std::string_view tag, const ValueRef& object) {
    return Error::missing_field(tag).anchor(Error::Anchor::at, object, Error::Point::end);
}

}  // namespace platform::json::detail

namespace platform::json {

// Converts on every call, since the parser keeps only the digits of such an integer.
double ValueRef::wide_integer_double() const {
    // The literal was checked when it was parsed.
    return parse_json_double(integer_literal()).value_or(0.0);
}

// The first of repeated keys wins: in {"a":1,"a":2} this finds 1, while read_map keeps 2.
ValueRef ValueRef::find(std::string_view key) const {
    if (!is_object()) return ValueRef();
    for (ValueRef member : *this) {
        if (member.key() == key) return member;
    }
    return ValueRef();
}

// Walks from the first element, so at(2) takes two steps; iterate to visit a whole array.
ValueRef ValueRef::at(std::size_t index) const {
    if (!is_array() || index >= size()) return ValueRef();
    auto it = begin();
    for (std::size_t i = 0; i < index; ++i) ++it;
    return *it;
}

}  // namespace platform::json
