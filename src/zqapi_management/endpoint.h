#pragma once

// The management service's address, parsed as a URI: "https://host[:port][/...]" or "http://host[:port][/...]".
// Light: no gRPC header.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace zqapi_management {

// A failed connection: "invalid URI", "transport error", or "transport error: " and why.
struct ConnectionError {
    std::string text;
    const std::string& display() const { return text; }
    friend bool operator==(const ConnectionError&, const ConnectionError&) = default;
};

struct Endpoint {
    bool tls = true;
    std::string host;  // without brackets for an IPv6 address
    std::uint16_t port = 443;

    // The gRPC target, "host:port" ("[::1]:port" for IPv6).
    std::string target() const;
};

// Fails with "invalid URI" for anything but an http or https URI with a host and, if any, a port of 1 to 65535.
std::expected<Endpoint, ConnectionError> parse_endpoint(std::string_view url);

// "localhost", 127.0.0.0/8 and ::1: the only hosts credentials may reach over plain HTTP/2.
bool is_loopback_host(std::string_view host);

}  // namespace zqapi_management
