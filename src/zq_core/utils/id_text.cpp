/*
 * Reads an id through a temporary string, so out changes only once the text has proved to be
 * non-empty, and writes an id as it stands, without repeating that check.
 */
#include "zq_core/utils/id_text.h"

#include "platform/json/read.h"

namespace zq_core::utils {

namespace json = platform::json;

json::Result IdText::read(json::ValueRef value, std::string& out) {
    std::string text;
    if (auto read = json::read_into(value, text); !read) return read;
    if (text.empty()) {
        const std::string_view key = value.key();
        return std::unexpected(
            json::Error(key.empty() ? std::string("empty id") : "empty field `" + std::string(key) + "`"));
    }
    out = std::move(text);
    return {};
}

void IdText::write(json::Output& out, const std::string& value) { json::write_value(out, value); }

}  // namespace zq_core::utils
