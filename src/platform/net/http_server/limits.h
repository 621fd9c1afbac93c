#pragma once

// What one connection of the HTTP server may take: sizes and waits. The defaults are the production values;
// tests shorten them.

#include <chrono>
#include <cstddef>

namespace platform::net::http_server {

struct ServerLimits {
    std::size_t max_head_bytes = 8 * 1024;   // request line and headers; beyond: 431
    std::size_t max_body_bytes = 64 * 1024;  // declared or chunked; beyond: 413
    // Beyond either bound a new connection first closes idle kept-alive connections (oldest first), and is
    // answered 503 (once its request has been read) and closed when none is idle.
    std::size_t max_connections = 256;
    // Refused connections reading their request before the 503, at once; beyond, one is answered 503 at once without
    // its request being read (over TLS: closed unanswered), so that no flood holds more descriptors than these two
    // bounds allow.
    std::size_t max_refused_connections = 256;
    std::size_t max_connections_per_address = 32;     // connections one peer address may hold
    std::chrono::milliseconds head_timeout{10'000};   // the whole head, from its first byte on a kept-alive
                                                      // connection (from the accept on a new one)
    std::chrono::milliseconds body_timeout{10'000};   // the whole body must arrive within this
    std::chrono::milliseconds idle_timeout{30'000};   // a kept-alive connection waiting for its next request
    std::chrono::milliseconds write_timeout{10'000};  // every answer must be written within this
    std::chrono::milliseconds tls_handshake_timeout{10'000};
};

}  // namespace platform::net::http_server
