#pragma once

// What the private stream needs of an account and of its connections. The secret is only the signing key: it is
// never sent, and the debug form shows the key alone.

#include <chrono>
#include <optional>
#include <string>

#include "platform/text/debug.h"

namespace bybit::ws::client {

struct ClientOptions {
    std::string api_key;
    std::string api_secret;
    // Sent as Bybit's "max_active_time" ("30s" to "600s", "1m", ...), percent-encoded; none: Bybit's default.
    std::optional<std::string> max_alive_time;

    // PEM file of the trusted roots; none: the system's.
    std::optional<std::string> ca_file;
    // Limit for each connection attempt (resolution, TCP, TLS and the upgrade together).
    std::chrono::milliseconds connect_timeout{std::chrono::seconds(10)};
    // Period of the {"op":"ping"} heartbeat; Bybit answers each.
    std::chrono::milliseconds heartbeat_interval{std::chrono::seconds(20)};
    // A connection from which nothing arrives for this long (three unanswered heartbeats) is replaced.
    std::chrono::milliseconds stall_limit{std::chrono::seconds(60)};
    // Waits between failed reconnection attempts: doubling from the first up to the cap.
    std::chrono::milliseconds first_retry_wait{std::chrono::seconds(1)};
    std::chrono::milliseconds max_retry_wait{std::chrono::seconds(60)};
};

}  // namespace bybit::ws::client

// ClientOptions { api_key: "key", api_secret: <withheld>, max_alive_time: None, .. }
template <>
struct platform::text::Debug<bybit::ws::client::ClientOptions> {
    static void write(std::string& out, const bybit::ws::client::ClientOptions& options) {
        DebugStruct(out, "ClientOptions")
            .field("api_key", options.api_key)
            .field_with("api_secret", [](std::string& o) { o.append("<withheld>"); })
            .field("max_alive_time", options.max_alive_time)
            .finish();
    }
};
