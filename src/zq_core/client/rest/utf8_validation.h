#pragma once

// Strict UTF-8 validation that reports where decoding failed, as the response handling's error shows it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zq_core::client::rest {

struct Utf8Error {
    // Leading bytes that decoded.
    std::size_t valid_up_to = 0;
    // Length (1 to 3) of the invalid sequence found there; absent when the text ends inside a sequence.
    std::optional<std::uint8_t> error_len;

    // "Utf8Error { valid_up_to: 2, error_len: Some(1) }"
    std::string debug() const;
    friend bool operator==(const Utf8Error&, const Utf8Error&) = default;
};

std::optional<Utf8Error> validate_utf8(std::string_view bytes);

}  // namespace zq_core::client::rest
