#pragma once

// Settings of one HTTP client (one connection pool).

#include <chrono>
#include <optional>
#include <string>

namespace platform::net::http {

struct ClientOptions {
    // PEM file of the trusted roots. When absent: $SSL_CERT_FILE when set, else the system bundle.
    std::optional<std::string> ca_file;
    // Plain http:// is refused unless this is set, and even then only towards loopback hosts
    // (127.0.0.0/8, ::1, localhost). For local stand-ins only.
    bool allow_plain_http_to_loopback = false;
    // Idle pooled connections older than this are not reused.
    std::chrono::seconds idle_connection_expiry{90};
    // Bound on establishing a connection (TCP and TLS); absent: libcurl's own default.
    std::optional<std::chrono::milliseconds> connect_timeout;
    // Ends a transfer whose response body has received no bytes for this long (counted from the head's
    // arrival, then from the latest bytes) with a BodyTimeout error, and drops its connection. Unlike the
    // deadline given to Response::body, a slow but steady body is never cut. Absent: no stall limit.
    std::optional<std::chrono::milliseconds> body_stall_limit;
};

}  // namespace platform::net::http
