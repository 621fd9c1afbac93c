#pragma once

// The limits of every call of an exchange REST client, apart from the client itself so that settings travel
// (factories, tests) without the client's Asio headers.

#include <chrono>
#include <cstdint>

#include "platform/net/http/client_options.h"

namespace zq_core::client::rest {

// Limits of every call; the defaults are the system's. Tests shorten them.
struct ExchangeClientSettings {
    // Settings of the HTTPS client (trusted roots, connect bound ...).
    platform::net::http::ClientOptions http;
    // One limit over all attempts and pauses of a call.
    std::chrono::nanoseconds request_timeout = std::chrono::seconds(10);
    // Limit on reading the response body, after the head has arrived.
    std::chrono::nanoseconds body_timeout = std::chrono::seconds(10);
    std::chrono::nanoseconds retry_pause = std::chrono::milliseconds(20);
    std::uint8_t max_attempts = 5;
};

}  // namespace zq_core::client::rest
