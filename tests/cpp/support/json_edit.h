#pragma once

// Answers edited from a recorded body, for tests of what an answer must carry: the body with one member left out or
// replaced, or with one of its texts replaced as written (an order's id put in). A member is named by its path from
// the top: object keys, and array positions in decimal ("0").
//
//     without_member(page, {"results", "0", "price"})      // the first result without its price
//     with_member(answer, {"result", "order_id"}, R"("")")  // an empty order id
//     replaced(push, R"("orderId": "5cf9")", R"("orderId": "7003")")

#include <initializer_list>
#include <string>
#include <string_view>

namespace support {

// `text` without the member at `path`; the text unchanged when `text` does not read or nothing is at `path`.
std::string without_member(std::string_view text, std::initializer_list<std::string_view> path);
// `text` with the member at `path` set to the JSON value `value` (added when absent).
std::string with_member(std::string_view text, std::initializer_list<std::string_view> path, std::string_view value);
// `text` with its first `from` replaced by `to`; a failure of the test, and the text unchanged, when it has none.
std::string replaced(std::string text, std::string_view from, std::string_view to);

}  // namespace support
