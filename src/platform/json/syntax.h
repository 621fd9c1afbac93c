#pragma once

// The syntax rules the reader enforces, written out once more for the cases the fast parser does not
// explain: when it refuses a text, this check walks the text the way the system's reader always has and
// names the first fault with its text and position ("EOF while parsing a list at line 1 column 5",
// "trailing characters at line 1 column 3", ...). It also maps parsed values back to their place in the text.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/json/error.h"

namespace platform::json {

// Nesting deeper than this fails with "recursion limit exceeded".
inline constexpr std::size_t syntax_max_depth = 127;

// A JSON number literal as a double, nearest to the literal; none when its magnitude is too large.
std::optional<double> parse_json_double(std::string_view literal);

// The first syntax fault of `text`, with its position. A text without fault gives a generic error.
Error syntax_error(std::string_view text);

// Where each value of a valid text stands, in the order the values are written (a container before its
// contents). `end` is just past the value; `key_end` just past the key of an object member.
struct TextSpan {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    std::uint32_t key_end = 0;
};
std::vector<TextSpan> text_spans(std::string_view text);

}  // namespace platform::json
