#pragma once

// How a private stream retries: the subscription settings of a client (WsRetryConfig) and its keep-alive
// settings (HeartbeatConfig), both built on one retry limit (RetryConfig). Plain values, copied field by field.
// The defaults are the values the exchange trader gives every private stream it opens.

#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>

#include "platform/text/debug.h"
#include "platform/text/debug_containers.h"

namespace zq_core::client::ws {

// A limit on tries and the pause between two of them.
struct RetryConfig {
    // Absent: no limit.
    std::optional<std::size_t> max_retries = 5;
    std::chrono::nanoseconds retry_interval = std::chrono::seconds(1);

    // The limit as a count; without a limit, the largest count, so retrying never stops for lack of tries.
    std::size_t max_tries() const { return max_retries.value_or(std::numeric_limits<std::size_t>::max()); }

    friend bool operator==(const RetryConfig&, const RetryConfig&) = default;
};

// The subscription settings: how often and how far apart a subscription or unsubscription is sent again
// while it waits for its confirmation, and how long it waits at most.
struct WsRetryConfig {
    RetryConfig retry;
    std::chrono::nanoseconds timeout = std::chrono::seconds(10);

    friend bool operator==(const WsRetryConfig&, const WsRetryConfig&) = default;
};

// The keep-alive settings: a heartbeat every `interval`, each queued with the tries of `retry`. `timeout` is
// carried for the exchanges that state one; no heartbeat reads it.
struct HeartbeatConfig {
    RetryConfig retry;
    std::chrono::nanoseconds timeout = std::chrono::seconds(10);
    std::chrono::nanoseconds interval = std::chrono::seconds(20);

    friend bool operator==(const HeartbeatConfig&, const HeartbeatConfig&) = default;
};

}  // namespace zq_core::client::ws

template <>
struct platform::text::Debug<zq_core::client::ws::RetryConfig> {
    static void write(std::string& out, const zq_core::client::ws::RetryConfig& c) {
        DebugStruct(out, "RetryConfig")
            .field("max_retries", c.max_retries)
            .field("retry_interval", c.retry_interval)
            .finish();
    }
};

template <>
struct platform::text::Debug<zq_core::client::ws::WsRetryConfig> {
    static void write(std::string& out, const zq_core::client::ws::WsRetryConfig& c) {
        DebugStruct(out, "WsRetryConfig").field("retry", c.retry).field("timeout", c.timeout).finish();
    }
};

template <>
struct platform::text::Debug<zq_core::client::ws::HeartbeatConfig> {
    static void write(std::string& out, const zq_core::client::ws::HeartbeatConfig& c) {
        DebugStruct(out, "HeartbeatConfig")
            .field("retry", c.retry)
            .field("timeout", c.timeout)
            .field("interval", c.interval)
            .finish();
    }
};
