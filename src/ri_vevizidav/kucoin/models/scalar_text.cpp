/*
 * Turns one JSON scalar into text according to its kind, so that 5, true and "5" can all fill the
 * same string field, and refuses every other kind with an invalid-type error.
 */
#include "ri_vevizidav/kucoin/models/scalar_text.h"

#include "platform/text/float.h"

namespace ri_vevizidav::kucoin::models {

namespace json = platform::json;

json::Result ScalarText::read(json::ValueRef value, std::string& out) {
    using json::Kind;
    switch (value.kind()) {
        case Kind::string: out = std::string(value.as_string()); return {};
        case Kind::null: out.clear(); return {};
        case Kind::boolean: out = value.as_bool() ? "true" : "false"; return {};
        case Kind::int64: out = std::to_string(value.as_int64()); return {};
        case Kind::uint64: out = std::to_string(value.as_uint64()); return {};
        // An integer that is held as a float64 keeps the digits of its literal, since passing
        // through the double would round them beyond about 17 significant digits.
        case Kind::float64:
            out = value.is_wide_integer() ? std::string(value.integer_literal())
                                          : platform::text::float_display(value.as_double());
            return {};
        default: break;
    }
    return std::unexpected(json::Error::invalid_type(json::Unexpected::of(value), "a text, a number or a boolean"));
}

}  // namespace ri_vevizidav::kucoin::models
