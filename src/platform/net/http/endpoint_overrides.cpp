/*
 * Parses origin pairs from the environment once per process and replaces matching origins at the
 * front of URLs. The parse result, or its error, is cached in active_endpoint_overrides; the check
 * and the rewrite of a URL both read that cache, so later changes to the environment have no
 * effect. Parsing brings both sides of a pair into one normal form, and rewrite_origin relies on
 * it.
 */
#include "platform/net/http/endpoint_overrides.h"

#include <cstdlib>

#include "platform/log/log.h"

namespace platform::net::http {

namespace {

constexpr std::string_view log_target = "platform::net::http::endpoint_overrides";

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool is_authority_char(unsigned char c) {
    // Colon and brackets admit ports and IPv6 literals such as [::1]:8443. A slash, '@', '?' or
    // '=' fails, which rules out paths, user names and queries.
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':' || c == '[' || c == ']';
}

// The origin in lower case without a trailing slash, or nothing when the text is not an origin.
std::optional<std::string> normalized_origin(std::string_view text) {
    std::string origin;
    for (char c : text) origin.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    if (origin.ends_with('/')) origin.pop_back();
    const auto separator = origin.find("://");
    if (separator == std::string::npos) return std::nullopt;
    const std::string_view scheme(origin.data(), separator);
    if (scheme != "https" && scheme != "http" && scheme != "wss" && scheme != "ws") return std::nullopt;
    const std::string_view authority = std::string_view(origin).substr(separator + 3);
    if (authority.empty() || authority.front() == ':') return std::nullopt;
    for (unsigned char c : authority) {
        if (!is_authority_char(c)) return std::nullopt;
    }
    return origin;
}

}  // namespace

ParsedEndpointOverrides parse_endpoint_overrides(std::string_view text) {
    ParsedEndpointOverrides parsed;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view entry = trim_blanks(text.substr(0, comma));
        // Without a comma, substr(0, npos) above took all the remaining text, and the empty view
        // set here ends the loop.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        // A trailing or doubled comma leaves a blank entry, which does not count as malformed.
        if (entry.empty()) continue;
        // Splits at the first '='; a second one stays in the target and makes it fail. With no '='
        // at all, both sides stay empty and the entry is listed as malformed.
        const auto equals = entry.find('=');
        std::optional<std::string> from;
        std::optional<std::string> to;
        if (equals != std::string_view::npos) {
            from = normalized_origin(trim_blanks(entry.substr(0, equals)));
            to = normalized_origin(trim_blanks(entry.substr(equals + 1)));
        }
        if (from && to) {
            parsed.overrides.push_back(EndpointOverride{std::move(*from), std::move(*to)});
        } else {
            parsed.malformed.emplace_back(entry);
        }
    }
    return parsed;
}

std::string rewrite_origin(std::string_view url, std::span<const EndpointOverride> overrides) {
    for (const auto& entry : overrides) {
        // Also keeps url[i] below within bounds.
        if (url.size() < entry.from.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < entry.from.size() && same; ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            // `from` is already lower case, so folding the URL's character is enough to ignore
            // case.
            same = c == entry.from[i];
        }
        if (!same) continue;
        const std::string_view rest = url.substr(entry.from.size());
        if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') continue;
        // `rest` comes from the URL as given, so path and query keep their case.
        return entry.to + std::string(rest);
    }
    return std::string(url);
}

std::string malformed_overrides_text(std::span<const std::string> malformed) {
    std::string text = malformed.size() == 1 ? "KESTRELON_ENDPOINT_OVERRIDES holds a malformed entry: "
                                             : "KESTRELON_ENDPOINT_OVERRIDES holds malformed entries: ";
    for (std::size_t i = 0; i < malformed.size(); ++i) {
        if (i != 0) text.append(", ");
        text.push_back('`');
        text.append(malformed[i]);
        text.push_back('`');
    }
    text.append(" (expected scheme://host[:port]=scheme://host[:port])");
    return text;
}

const std::expected<std::vector<EndpointOverride>, std::string>& active_endpoint_overrides() {
    // A function-local static: concurrent first callers wait until the one running the lambda is
    // done, so the log lines appear once.
    static const std::expected<std::vector<EndpointOverride>, std::string> active =
        []() -> std::expected<std::vector<EndpointOverride>, std::string> {
        const char* text = std::getenv("KESTRELON_ENDPOINT_OVERRIDES");
        ParsedEndpointOverrides parsed = parse_endpoint_overrides(text == nullptr ? "" : text);
        // One malformed entry turns the whole setting into an error; the valid pairs beside it are
        // not used either.
        if (!parsed.malformed.empty()) {
            std::string error = malformed_overrides_text(parsed.malformed);
            KN_LOG_ERROR(log_target, "{}", error);
            return std::unexpected(std::move(error));
        }
        for (const auto& entry : parsed.overrides) {
            KN_LOG_WARN(log_target, "Endpoint override active: {} -> {}", entry.from, entry.to);
        }
        return std::move(parsed.overrides);
    }();
    return active;
}

std::expected<void, std::string> check_endpoint_overrides() {
    const auto& active = active_endpoint_overrides();
    if (!active) return std::unexpected(active.error());
    return {};
}

std::expected<std::string, std::string> apply_endpoint_overrides(std::string_view url) {
    const auto& active = active_endpoint_overrides();
    if (!active) return std::unexpected(active.error());
    return rewrite_origin(url, *active);
}

}  // namespace platform::net::http
