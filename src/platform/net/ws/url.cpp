/*
 * Splits a WebSocket address into scheme, host, port and target, and refuses it with a url-kind
 * error at the first check that fails. parse_ws_url() works on views into the caller's text but
 * copies what it keeps, so the result does not depend on that text. host_header() and origin()
 * join the pieces again and rely on the host being stored without brackets.
 */
#include "platform/net/ws/url.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace platform::net::ws {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The unsigned char parameter matters: std::tolower is undefined for the negative values a
    // plain char above 0x7f can have.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::unexpected<WsError> url_error(std::string detail) {
    return std::unexpected(WsError(WsErrorKind::url, std::move(detail)));
}

bool valid_name_char(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_'; }

// Refuses spaces, control characters and DEL, since a line break in the target would end the
// request line early. Bytes from 0x80 up pass.
bool valid_target_char(unsigned char c) { return c > 0x20 && c != 0x7f; }

}  // namespace

std::string WsUrl::host_header() const {
    // After parsing, only an IPv6 literal holds a colon, so the colon tells when to add brackets:
    // ::1 with port 8080 gives [::1]:8080.
    std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    const std::uint16_t default_port = secure ? 443 : 80;
    if (port != default_port) shown += ":" + std::to_string(port);
    return shown;
}

std::string WsUrl::origin() const { return std::string(secure ? "wss://" : "ws://") + host_header(); }

std::expected<WsUrl, WsError> parse_ws_url(std::string_view text) {
    const auto scheme_end = text.find("://");
    if (scheme_end == std::string_view::npos) return url_error("relative URL without a base");
    const std::string scheme = lower(text.substr(0, scheme_end));
    WsUrl url;
    if (scheme == "wss")
        url.secure = true;
    else if (scheme == "ws")
        url.secure = false;
    else
        return url_error("URL scheme not supported");

    std::string_view rest = text.substr(scheme_end + 3);
    if (rest.find('#') != std::string_view::npos) return url_error("fragments are not allowed in WebSocket URLs");
    const auto authority_end = rest.find_first_of("/?");
    const std::string_view authority = rest.substr(0, authority_end);
    // Without "/" or "?" the authority runs to the end, and substr(npos) would throw, hence the
    // test.
    std::string_view target = authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);
    if (authority.find('@') != std::string_view::npos)
        return url_error("user information is not allowed in WebSocket URLs");

    std::string_view host;
    std::string_view port_text;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return url_error("invalid IPv6 address");
        // In "[::1]:8080" the bracket closes at index 4, so the host is the three characters
        // before it and ":8080" remains.
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return url_error("invalid IPv6 address");
            port_text = after.substr(1);
        }
        in6_addr address{};
        if (inet_pton(AF_INET6, std::string(host).c_str(), &address) != 1) return url_error("invalid IPv6 address");
    } else {
        // An unbracketed ::1 splits at its last colon and leaves ":" as the host, which the
        // character check refuses.
        const auto colon = authority.rfind(':');
        host = authority.substr(0, colon);
        if (colon != std::string_view::npos) port_text = authority.substr(colon + 1);
        if (!std::all_of(host.begin(), host.end(), [](unsigned char c) { return valid_name_char(c); }))
            return url_error("invalid domain character");
    }
    if (host.empty()) return url_error("empty host");
    url.host = lower(host);

    url.port = url.secure ? 443 : 80;
    // A trailing colon with no digits leaves port_text empty and so keeps the scheme's default.
    if (!port_text.empty()) {
        // Wider than 16 bits, so 70000 is seen and refused instead of wrapping to 4464. Comparing
        // end below refuses trailing text such as "80x".
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
        if (ec != std::errc{} || end != port_text.data() + port_text.size() || value == 0 || value > 65535)
            return url_error("invalid port number");
        url.port = static_cast<std::uint16_t>(value);
    }

    if (!std::all_of(target.begin(), target.end(), [](unsigned char c) { return valid_target_char(c); }))
        return url_error("invalid character in path or query");
    if (target.empty())
        url.target = "/";
    else if (target.front() == '?')
        url.target = "/" + std::string(target);
    else
        url.target = std::string(target);
    return url;
}

std::string shown_address(std::string_view text) {
    auto url = parse_ws_url(text);
    return url ? url->origin() : std::string(text);
}

// Judges the text alone, without a name lookup: other names that resolve to loopback give false,
// and so does a bracketed [::1].
bool is_loopback_host(std::string_view host) {
    if (lower(host) == "localhost") return true;
    const std::string text(host);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        static const in6_addr loopback = IN6ADDR_LOOPBACK_INIT;
        return std::equal(std::begin(v6.s6_addr), std::end(v6.s6_addr), std::begin(loopback.s6_addr));
    }
    return false;
}

}  // namespace platform::net::ws
