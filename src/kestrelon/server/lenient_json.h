#pragma once

// The JSON readers of the follower API's request records, each the gate of one type of /specs: what the type names
// passes (a text field takes a JSON string alone, as /specs declares it), and everything else is refused with the
// API's own failure texts:
//
//     Expected input type "string", found null.                        the expected-type message
//     ... (occurred while parsing "Params")                             the context suffix of a record
//     invalid integer                                                   a negative or fractional integer
//
// A missing member reads as null. A record reading a field appends its own context suffix to the field's
// failure, so a nested failure names every record it passed through, innermost first.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/json/value.h"

namespace kestrelon::server::lenient {

using ReadError = std::string;

template <class T>
using Read = std::expected<T, ReadError>;

// `Expected input type "<type>", found <value as compact JSON>.`; an invalid (missing) value shows as null.
ReadError expected_type(std::string_view type, platform::json::ValueRef value);

// ` (occurred while parsing "<record>")`
std::string context(std::string_view record);

// The object member `key` (invalid when absent; the first of duplicates).
platform::json::ValueRef member(platform::json::ValueRef object, std::string_view key);

// A string as it is.
Read<std::string> read_text(platform::json::ValueRef value);
// Any number.
Read<double> read_double(platform::json::ValueRef value);
Read<bool> read_bool(platform::json::ValueRef value);
// A whole number from 0 to 2^64-1.
Read<std::uint64_t> read_u64(platform::json::ValueRef value);

// `field` read from `object[key]`, its failure followed by the context suffix of `record`.
template <class T, class Reader>
Read<T> read_field(platform::json::ValueRef object, std::string_view key, std::string_view record, Reader reader) {
    Read<T> read = reader(member(object, key));
    if (!read) return std::unexpected(read.error() + context(record));
    return read;
}

}  // namespace kestrelon::server::lenient
