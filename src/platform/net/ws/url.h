#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/net/ws/error.h"

namespace platform::net::ws {

// A WebSocket address split into what the connection needs.
struct WsUrl {
    bool secure = true;      // wss (TLS) or ws (plain, loopback only)
    std::string host;        // name or IP literal, without IPv6 brackets
    std::uint16_t port = 0;  // explicit, or 443 / 80 by scheme
    std::string target;      // path and query, at least "/"

    // The value of the Host header: host, with ":port" when the port is not the scheme's default.
    std::string host_header() const;
    // Scheme, host and port only ("wss://example.com:443"): the form addresses are logged in.
    std::string origin() const;
};

// Reads "ws://" and "wss://" addresses (case-insensitive scheme, optional port, IPv6 in brackets).
// User information and fragments are refused; errors are of the url kind.
std::expected<WsUrl, WsError> parse_ws_url(std::string_view text);

// The address in the form it is logged in: scheme, host and port; text that is no address is returned as is.
std::string shown_address(std::string_view text);

// True for "localhost" and the IP literals 127.0.0.0/8 and ::1 (credentials may travel there without TLS).
bool is_loopback_host(std::string_view host);

}  // namespace platform::net::ws
