#pragma once

// The message builder of Bybit's v5 private stream for the generic private-stream client: the address, the
// signed login, the ping and the subscription requests of one account, for any v5 market (the market only
// names the log target). The secret is turned into a prepared HMAC key when the builder is made and is not kept.
//
// Topic texts: "position", "execution", "order", "wallet" and "greeks" are sent alone; "orderbook" gets "." and
// the "depth" parameter (default "1"), "kline" and "kline_lt" "." and the "interval" parameter (default "1");
// every other topic then gets "." and the pair's symbol without delimiter (orderbook.50.BTCUSDT).
//
// Bybit answers a request with {"op":"subscribe","success":true|false,"ret_msg":...}: an entry is confirmed by
// the success of its own operation, refused (with the ret_msg) by its failure; every other message is skipped. The
// login is answered alike ({"op":"auth",...}).
//
// Two streams use the builder, told apart by their rules. On both a connection counts only once Bybit has answered
// its login and its subscriptions (a refusal as a connection reconnects fails that attempt, and the stream tries
// again), and the login's expiry is a JSON number, as Bybit's documented request writes it. The position and wallet
// listeners' stream starts every heartbeat with an empty Ping frame and writes the framework's lines; the order
// stream's sends the ping message alone, the first one heartbeat in, and writes its own lines (order_stream_lines.h).

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ri_vevizidav/bybit/ws/order_stream_lines.h"
#include "ri_vevizidav/bybit/ws/stream_messages.h"
#include "zq_core/client/ws/message_builder.h"
#include "zq_core/client/ws/stream_lines.h"
#include "zq_core/utils/hmac.h"

namespace ri_vevizidav::bybit::ws::private_ {

// The current Unix time in milliseconds.
using MillisClock = std::function<std::uint64_t()>;

// How a stream of the builder logs in, counts as connected, keeps alive and logs its mechanics.
struct StreamRules {
    bool ping_frame;     // every heartbeat starts with an empty Ping frame
    bool beat_at_start;  // the first heartbeat goes out as the stream starts, else one interval in
    const zq_core::client::ws::StreamLines* lines;
    // The exchange in whose order-stream words a failed opening is told (zq_core/client/ws/order_stream.h:
    // order_stream_connection_failure); none: the error's own text.
    std::string_view failures_named = {};
};
inline constexpr StreamRules listener_rules{true, true, &zq_core::client::ws::exchange_client_lines};
inline constexpr StreamRules order_stream_rules{false, false, &order_stream_lines, order_stream_exchange};

class MessageBuilderBybit final : public zq_core::client::ws::WsMessageBuilder {
public:
    // `url`: the stream address ("wss://stream.bybit.com/v5/private"), which the stream connection redirects
    // through the endpoint overrides at every opening. `log_target`: the market's module, under which
    // subscriptions are logged.
    MessageBuilderBybit(std::string api_key, std::string_view api_secret, std::string url, std::string log_target,
                        MillisClock clock = {}, StreamRules rules = listener_rules);

    platform::async::Awaitable<std::expected<std::string, std::string>> build_url() const override;
    // The login, or the ping when there is no API key (nothing to log in with).
    platform::net::ws::Message build_auth_message() const override;
    platform::net::ws::Message build_subscribe_message(zq_core::domain::SubscriptionMessage entry) const override;
    platform::net::ws::Message build_unsubscribe_message(zq_core::domain::SubscriptionMessage entry) const override;
    platform::net::ws::Message build_ping_message() const override;

    zq_core::client::ws::Confirmation confirms_subscription(const zq_core::domain::SubscriptionMessage& entry,
                                                            const platform::net::ws::Message& message) const override;
    zq_core::client::ws::Confirmation confirms_unsubscription(const zq_core::domain::SubscriptionMessage& entry,
                                                              const platform::net::ws::Message& message) const override;
    // Without a key there is no login to answer (its ping stands in).
    bool awaits_login_answer() const override { return !api_key_.empty(); }
    zq_core::client::ws::Confirmation confirms_login(const platform::net::ws::Message& message) const override;
    bool awaits_subscription_answers() const override { return true; }
    bool heartbeat_ping_frame() const override { return rules_.ping_frame; }
    bool heartbeat_at_start() const override { return rules_.beat_at_start; }
    const zq_core::client::ws::StreamLines& log_lines() const override { return *rules_.lines; }
    std::string shown_failure(const platform::net::ws::WsError& error, std::chrono::nanoseconds limit) const override;

    const std::string& url() const { return url_; }

private:
    platform::net::ws::Message build_request(const zq_core::domain::SubscriptionMessage& entry,
                                             std::string_view op) const;

    std::string api_key_;
    zq_core::utils::HmacSha256Key rkey_;
    std::string url_;
    std::string log_target_;
    MillisClock clock_;
    StreamRules rules_;
};

// The topic text an entry is sent as.
std::string topic_text(const zq_core::domain::SubscriptionMessage& entry);

}  // namespace ri_vevizidav::bybit::ws::private_
