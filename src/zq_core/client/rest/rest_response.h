#pragma once

// One HTTP answer whose body has been read in full and decoded as UTF-8. The exchange market clients read
// `content` as JSON into their own records.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/debug.h"
#include "platform/text/display.h"
#include "zq_core/client/rest/header_map.h"

namespace zq_core::client::rest {

struct RestResponse {
    std::uint16_t status = 0;
    std::string content;  // always valid UTF-8
    HeaderMap header;

    friend bool operator==(const RestResponse&, const RestResponse&) = default;
};

// Content longer than this many bytes is shown as its first this-many characters.
inline constexpr std::size_t displayed_content_limit = 1500;

// The content as the display form shows it: whole up to 1500 bytes, else its first 1500 characters
// (whole characters; nothing appended).
std::string_view displayed_content(std::string_view content);

// "status: 200, content: <content, shortened>, header: {"name": "value"}"
void write_display(std::string& out, const RestResponse& response);
// The same form with the content replaced by a redaction marker, for responses that carry a secret.
void write_display_redacted(std::string& out, const RestResponse& response);

}  // namespace zq_core::client::rest

template <>
struct platform::text::Display<zq_core::client::rest::RestResponse> {
    static void write(std::string& out, const zq_core::client::rest::RestResponse& r) {
        zq_core::client::rest::write_display(out, r);
    }
};
