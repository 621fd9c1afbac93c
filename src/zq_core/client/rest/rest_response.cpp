/*
 * Writes a response as text for display. Both forms go through `write_with_content`, so they
 * differ only in what stands for the content.
 */
#include "zq_core/client/rest/rest_response.h"

#include "platform/text/display.h"

namespace zq_core::client::rest {

std::string_view displayed_content(std::string_view content) {
    // A character takes at least one byte, so content within the limit in bytes cannot exceed it
    // in characters.
    if (content.size() <= displayed_content_limit) return content;
    // The first 1500 characters: count lead bytes (anything but 10xxxxxx continuation bytes).
    std::size_t chars = 0;
    for (std::size_t i = 0; i < content.size(); ++i) {
        const auto byte = static_cast<unsigned char>(content[i]);
        if ((byte & 0xC0U) != 0x80U) {
            // Cuts at the lead byte of character 1501, keeping the previous character whole. With
            // 1500 two-byte characters (3000 bytes) this is never reached and everything is
            // returned.
            if (chars == displayed_content_limit) return content.substr(0, i);
            ++chars;
        }
    }
    return content;
}

namespace {

void write_with_content(std::string& out, const RestResponse& response, std::string_view content) {
    out.append("status: ");
    platform::text::write_display(out, static_cast<unsigned>(response.status));
    out.append(", content: ");
    out.append(content);
    out.append(", header: ");
    response.header.write_debug(out);
}

}  // namespace

void write_display(std::string& out, const RestResponse& response) {
    write_with_content(out, response, displayed_content(response.content));
}

void write_display_redacted(std::string& out, const RestResponse& response) {
    const std::string marker = "[redacted " + std::to_string(response.content.size()) + " bytes]";
    write_with_content(out, response, marker);
}

}  // namespace zq_core::client::rest
