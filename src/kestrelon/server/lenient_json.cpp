/*
 * Turns one JSON value at a time into a C++ value or into the failure text a caller is shown. Each
 * reader tests the reference before its kind, so a member that `member` did not find takes the
 * same failure path as a value of the wrong kind. That path runs through `expected_type`, which
 * prints the refused value with `write_compact`.
 */
#include "kestrelon/server/lenient_json.h"

#include <cmath>

#include "platform/json/free_value.h"
#include "platform/json/write.h"
#include "platform/text/float.h"

namespace kestrelon::server::lenient {

namespace {

namespace json = platform::json;

// The invalid reference is handled first, as it has no value whose kind the switch could ask for.
// Strings come out quoted and escaped, so a refused "5" and a refused 5 read differently in the
// message.
void write_compact(std::string& out, json::ValueRef value) {
    if (!value) {
        out += "null";
        return;
    }
    switch (value.kind()) {
        case json::Kind::null: out += "null"; return;
        case json::Kind::boolean: out += value.as_bool() ? "true" : "false"; return;
        case json::Kind::int64: out += std::to_string(value.as_int64()); return;
        case json::Kind::uint64: out += std::to_string(value.as_uint64()); return;
        case json::Kind::float64: platform::text::write_float_json(out, value.as_double()); return;
        case json::Kind::string: json::write_escaped_string(out, value.as_string()); return;
        default: out += json::to_string(json::Value::from(value)); return;
    }
}

}  // namespace

ReadError expected_type(std::string_view type, json::ValueRef value) {
    std::string message = "Expected input type \"";
    message += type;
    message += "\", found ";
    write_compact(message, value);
    message += ".";
    return message;
}

std::string context(std::string_view record) {
    std::string suffix = " (occurred while parsing \"";
    suffix += record;
    suffix += "\")";
    return suffix;
}

// Asking a non-object for a member is no failure of its own: with an array as `object`, the
// field's reader reports `found null`.
json::ValueRef member(json::ValueRef object, std::string_view key) {
    if (!object || !object.is_object()) return {};
    return object.find(key);
}

Read<std::string> read_text(json::ValueRef value) {
    if (value && value.is_string()) return std::string(value.as_string());
    return std::unexpected(expected_type("string", value));
}

// Integers pass too, but above 2^53 they may be rounded: 9007199254740993 has no exact double.
Read<double> read_double(json::ValueRef value) {
    if (value && value.is_number()) return value.number_as_double();
    return std::unexpected(expected_type("number(double)", value));
}

Read<bool> read_bool(json::ValueRef value) {
    if (value && value.is_bool()) return value.as_bool();
    return std::unexpected(expected_type("boolean", value));
}

// Two failures are kept apart: "7" in quotes gets the expected-type message, while -7 is a number
// and gets `invalid integer`.
Read<std::uint64_t> read_u64(json::ValueRef value) {
    if (!value || !value.is_number()) return std::unexpected(expected_type("integer(uint64)", value));
    switch (value.kind()) {
        case json::Kind::uint64: return value.as_uint64();
        // A signed kind does not mean a negative value, so the sign is tested before the cast,
        // which would wrap -1 to 2^64-1.
        case json::Kind::int64:
            if (value.as_int64() >= 0) return static_cast<std::uint64_t>(value.as_int64());
            return std::unexpected(ReadError("invalid integer"));
        default: {
            // A float that happens to be whole (1e3) is still not an integer's text.
            return std::unexpected(ReadError("invalid integer"));
        }
    }
}

}  // namespace kestrelon::server::lenient
