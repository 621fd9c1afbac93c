/*
 * Converts unsigned 128-bit integers to decimal text and reads them from parsed JSON numbers, with
 * integer arithmetic throughout so that no digit is rounded.
 */
#include "platform/json/wide_integer.h"

#include <algorithm>

namespace platform::json {

// Digits come out lowest first, hence the reversal at the end; the do-while makes zero give "0"
// rather than an empty string.
std::string u128_text(u128 value) {
    std::string digits;
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

Result Reader<u128>::read(ValueRef value, u128& out) {
    switch (value.kind()) {
        case Kind::uint64: out = value.as_uint64(); return {};
        case Kind::int64: return std::unexpected(Error("number out of range"));
        case Kind::float64: {
            if (!value.is_wide_integer()) return std::unexpected(detail::type_error(value, expecting()));
            const std::string_view digits = value.integer_literal();
            if (digits.empty() || digits.front() == '-') return std::unexpected(Error("number out of range"));
            constexpr u128 max = ~u128{0};
            u128 result = 0;
            for (const char c : digits) {
                const auto digit = static_cast<unsigned>(c - '0');
                // Tested before multiplying, since unsigned overflow would wrap silently. With a
                // maximum of 255 and digit 6, (255 - 6) / 10 is 24, so 25 is refused before it
                // becomes 256.
                if (result > (max - digit) / 10) return std::unexpected(Error("number out of range"));
                result = result * 10 + digit;
            }
            out = result;
            return {};
        }
        default: return std::unexpected(detail::type_error(value, expecting()));
    }
}

}  // namespace platform::json
