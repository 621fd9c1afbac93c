#pragma once
// Reading standard Base64 (RFC 4648 alphabet with "+" and "/", padding required); hmac.h writes it.

#include <optional>
#include <string>
#include <string_view>

namespace zq_core::utils {

// The bytes of canonical standard Base64 text (padding required, unused bits zero, nothing else in it); none for
// any other text.
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace zq_core::utils
