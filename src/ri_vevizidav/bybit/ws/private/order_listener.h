#pragma once

// The order stream of a Bybit account: a private client with the order stream's rules (message_builder.h: its
// answers awaited, its heartbeat, its log lines, order_stream_lines.h) and a listener of the market's order topic
// ("order.linear") whose items are unified order updates.
//
//     auto client = co_await open_order_stream(linear_private, std::move(settings), key, secret, std::nullopt,
//                                              Environment::Mainnet, cache, context);
//     auto updates = co_await start_order_update_stream(*client);   // QueueReceiver<UnifiedOrderUpdates>
//
// - A connection counts once Bybit has answered its login and its subscription with success: a refusal, or no
//   answer within the limit, fails the first connection (with the texts of `order_stream_error`) and is a failed
//   attempt of a reconnection, tried again after the reconnection's wait. The topic stays subscribed until the
//   connection closes (no unsubscription goes out).
// - The reading is the kit's (zq_core/client/ws/order_stream.h): every order push gives the updates of its
//   records (to_order_update against the market's symbol list and the consumer's own symbols,
//   zq_core/domain/order_stream_context.h), a record that does not read or convert skipped with its WARN line
//   ("Order update of order <id> skipped: <why>"), replies logged at DEBUG under the context's target, the
//   `resumed` mark after every later confirmation of the subscription.
// - Under "bybit::ws::client": a refused request read on the stream at ERROR ("Login refused by Bybit: <ret_msg>",
//   "Request refused by Bybit: <ret_msg>"); a frame that does not read at WARN ("Failed to deserialize message
//   (skipped <n>): <error>", then "Message not read: <reason>"; n counts the connection's). Under
//   "bybit::ws::client::private": WARN "Reconnecting to <address>..." when the connection drops, one ERROR line
//   per failed attempt ("Failed to reconnect (attempt <n>): <why>; trying again in <wait>"), WARN "Reconnected to
//   <address>..." once subscribed again.

#include <chrono>
#include <expected>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "platform/async/queue.h"
#include "ri_vevizidav/bybit/ws/private/client.h"
#include "zq_core/client/ws/order_stream.h"
#include "zq_core/domain/general_error.h"
#include "zq_core/domain/order_stream_context.h"
#include "zq_core/domain/unified_order.h"

namespace ri_vevizidav::bybit::ws::private_ {

// The order stream's client with what its consumer lent the reading.
using OrderStreamClient = zq_core::client::ws::OrderStreamClient<Client>;

using OrderUpdateStream = boost::asio::awaitable<
    std::expected<platform::async::QueueReceiver<zq_core::domain::UnifiedOrderUpdates>, zq_core::domain::GeneralError>>;

// The client of the account's order stream (Client::create with the order stream's rules, and the context's market
// symbols when it has them), its reconnections logged. Fails with the text of `order_stream_error` as `Unknown`.
boost::asio::awaitable<std::expected<OrderStreamClient, WsError>> open_order_stream(
    const PrivateMarket& market, StreamSettings settings, std::string api_key, std::string api_secret,
    std::optional<std::string> client_id, zq_core::domain::Environment environment, zq_core::domain::SharedCache cache,
    zq_core::domain::OrderStreamContext context);

// Subscribes the market's order topic on the client and starts its listener (topic_listener.h: the channel holds
// at most `channel_capacity` items). Fails with the text of `order_stream_error`.
OrderUpdateStream start_order_update_stream(const OrderStreamClient& client);

// Why the order stream could not be opened or subscribed, in its own words: "Connection rejected: <body>" (or
// "Unknown reason"), "Login refused by Bybit: <ret_msg>", "Subscription refused by Bybit: <ret_msg>", "No answer
// to the login and subscription within <limit>", "Failed to connect: <WebSocket error>"; any other error's own
// text. `limit` is the limit of the wait that went unanswered.
std::string order_stream_error(const WsError& error, std::chrono::nanoseconds limit);

}  // namespace ri_vevizidav::bybit::ws::private_
