#include "zqapi_management/endpoint.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <iterator>

namespace zqapi_management {

namespace {

std::unexpected<ConnectionError> invalid_uri() { return std::unexpected(ConnectionError{"invalid URI"}); }

bool host_character(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_' || c == '%';
}

}  // namespace

std::string Endpoint::target() const {
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return shown + ":" + std::to_string(port);
}

std::expected<Endpoint, ConnectionError> parse_endpoint(std::string_view url) {
    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return invalid_uri();
    Endpoint endpoint;
    const std::string_view scheme = url.substr(0, scheme_end);
    if (scheme == "https") {
        endpoint.tls = true;
        endpoint.port = 443;
    } else if (scheme == "http") {
        endpoint.tls = false;
        endpoint.port = 80;
    } else {
        return invalid_uri();
    }
    std::string_view authority = url.substr(scheme_end + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (authority.empty() || authority.find('@') != std::string_view::npos) return invalid_uri();

    std::string_view port_text;
    if (authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) return invalid_uri();
        endpoint.host = std::string(authority.substr(1, close - 1));
        in6_addr address{};
        if (::inet_pton(AF_INET6, endpoint.host.c_str(), &address) != 1) return invalid_uri();
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return invalid_uri();
            port_text = rest.substr(1);
        }
    } else {
        const std::size_t colon = authority.find(':');
        const std::string_view host = authority.substr(0, colon);
        if (host.empty()) return invalid_uri();
        for (char c : host) {
            if (!host_character(c)) return invalid_uri();
        }
        endpoint.host = std::string(host);
        if (colon != std::string_view::npos) port_text = authority.substr(colon + 1);
    }
    if (!port_text.empty() || authority.back() == ':') {
        if (port_text.empty() || port_text.size() > 5) return invalid_uri();
        unsigned port = 0;
        for (char c : port_text) {
            if (c < '0' || c > '9') return invalid_uri();
            port = port * 10 + static_cast<unsigned>(c - '0');
        }
        if (port == 0 || port > 65535) return invalid_uri();
        endpoint.port = static_cast<std::uint16_t>(port);
    }
    return endpoint;
}

bool is_loopback_host(std::string_view host) {
    if (host == "localhost") return true;
    const std::string text(host);
    in_addr v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        static const in6_addr loopback = IN6ADDR_LOOPBACK_INIT;
        return std::equal(std::begin(v6.s6_addr), std::end(v6.s6_addr), std::begin(loopback.s6_addr));
    }
    return false;
}

}  // namespace zqapi_management
