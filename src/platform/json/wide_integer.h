#pragma once

// Unsigned 128-bit integers in JSON: counts and times that exchanges send as bare numbers beyond the 64-bit range
// (option expiries, deposit confirmations). Read exactly from the number's own digits, never through a double;
// written as a bare JSON number; shown in debug forms in decimal.
//
//     struct Expiry { platform::json::u128 at = 0; };   // json::field(&Expiry::at, "at")
//
// Reading accepts a JSON integer from 0 to 2^128 - 1; a negative integer or a wider one fails with "number out
// of range", a number with a fraction or exponent and every other kind with an invalid-type error expecting u128.

#include <string>
#include <string_view>

#include "platform/json/read.h"
#include "platform/json/write.h"
#include "platform/text/debug.h"

namespace platform::json {

using u128 = unsigned __int128;

// The decimal digits of `value`.
std::string u128_text(u128 value);

template <>
struct Reader<u128> {
    static std::string_view expecting() { return "u128"; }
    static Result read(ValueRef value, u128& out);
};

template <>
struct Writer<u128> {
    static void write(Output& out, const u128& value) { out.raw(u128_text(value)); }
};

}  // namespace platform::json

template <>
struct platform::text::Debug<platform::json::u128> {
    static void write(std::string& out, const platform::json::u128& value) {
        out.append(platform::json::u128_text(value));
    }
};
