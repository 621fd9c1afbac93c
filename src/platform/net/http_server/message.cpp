/*
 * Finds and counts request headers by name without regard to letter case, scanning the list from
 * the front on every call.
 */
#include "platform/net/http_server/message.h"

#include <algorithm>
#include <cctype>

namespace platform::net::http_server {

namespace {

bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) {
               // std::tolower is undefined for negative values, which a plain char may hold for
               // bytes above 127, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::optional<std::string_view> ServerRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        // The view points into this request's own header list, so it is valid only while that list
        // stays unchanged.
        if (same_name(key, name)) return value;
    }
    return std::nullopt;
}

std::size_t ServerRequest::header_count(std::string_view name) const {
    return static_cast<std::size_t>(
        std::ranges::count_if(headers, [&](const auto& header) { return same_name(header.first, name); }));
}

}  // namespace platform::net::http_server
