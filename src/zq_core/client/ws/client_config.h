#pragma once

// Everything one private stream needs to run: where and who (the builder), how it reconnects, how
// subscriptions are retried, how the connection stays alive, and the WebSocket client's limits and trust.

#include <memory>
#include <optional>
#include <string>

#include "platform/net/ws/client.h"
#include "zq_core/client/ws/message_builder.h"
#include "zq_core/client/ws/reconnect_config.h"
#include "zq_core/client/ws/retry_config.h"

namespace zq_core::client::ws {

struct WsClientConfig {
    // The address as the private-stream client composed it; every opening asks the builder instead.
    std::string url;
    // The stream's name; every log line of its tasks begins with it in square brackets.
    std::string client_id;
    std::shared_ptr<const WsMessageBuilder> builder;
    WsReconnectConfig reconnect_policy;
    WsRetryConfig retry_config;
    // Absent: no heartbeat task and no silence limit.
    std::optional<HeartbeatConfig> heartbeat_config;
    // Trusted roots and the limits of each opening (connect) and closing handshake (close).
    platform::net::ws::ConnectOptions connect_options;
};

// The connection settings an exchange's private client takes from its caller and passes on unchanged.
struct StreamSettings {
    WsRetryConfig retry_config;
    WsReconnectConfig reconnect_config;
    std::optional<HeartbeatConfig> heartbeat_config;
    platform::net::ws::ConnectOptions connect_options;

    // The whole configuration of a stream with these settings.
    WsClientConfig config(std::string url, std::string client_id, std::shared_ptr<const WsMessageBuilder> builder) && {
        return {std::move(url), std::move(client_id),        std::move(builder),        std::move(reconnect_config),
                retry_config,   std::move(heartbeat_config), std::move(connect_options)};
    }
};

}  // namespace zq_core::client::ws
