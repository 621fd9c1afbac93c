#pragma once

// One HTTP header line, and the check that a header may be put on the wire.

#include <optional>
#include <string>
#include <string_view>

namespace platform::net::http {

struct Header {
    std::string name;
    std::string value;

    friend bool operator==(const Header&, const Header&) = default;
};

// Why a header cannot be sent, or nothing when it can. A name must be a non-empty HTTP token; a value
// may hold visible ASCII, blanks, tabs and bytes from 0x80 up, but no other control byte (CR, LF and
// NUL included), so no header can smuggle another header or end the head early.
std::optional<std::string> header_refusal(std::string_view name, std::string_view value);

}  // namespace platform::net::http
